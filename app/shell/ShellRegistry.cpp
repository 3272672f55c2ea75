#include "app/shell/ShellRegistry.h"

#include <QSettings>
#include <QString>
#include <cstdlib>

#include "foundation/bindings/Msg.h"

std::string ShellRegistry::FileName() {
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/Quorvex/Info.ini";
}

bool ShellRegistry::Write(const char* name, const std::string& value) {
    QSettings settings(QString::fromStdString(FileName()), QSettings::IniFormat);
    settings.setValue(QString::fromUtf8(name), QString::fromStdString(value));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::string ShellRegistry::Read(const char* name) {
    QSettings settings(QString::fromStdString(FileName()), QSettings::IniFormat);
    return settings.value(QString::fromUtf8(name)).toString().toStdString();
}

bool ShellRegistry::Write2Register(const std::string& programDir) {
    if (Write(kPath, programDir))
        return true;
    SendDiagnostic("MainFrm.cpp", "CMainFrame::OnCreate", 206, "Write2Register()");
    return false;
}
