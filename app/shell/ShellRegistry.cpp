#include "app/shell/ShellRegistry.h"

#include <QSettings>
#include <QString>

#include "foundation/bindings/Msg.h"
#include "platform/base/SettingsFile.h"

std::string ShellRegistry::FileName() {
    return plat::SettingsFileName();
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
