#include "app/shell/ShellRegistry.h"

#include <QSettings>
#include <QString>
#include <cstring>

#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/Msg.h"
#include "platform/base/SettingsFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/settings/ProgramSettings.h"

std::string ShellRegistry::FileName() {
    return plat::SettingsFileName();
}

bool ShellRegistry::Write(const char* name, const std::string& value) {
    QSettings settings(QString::fromStdString(FileName()), QSettings::IniFormat);
    settings.setValue(QString::fromUtf8(name), QString::fromStdString(value));
    return plat::SaveSettings(settings);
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

bool ShellRegistry::CheckAtStart() {
    const std::string file = FileName();
    const plat::SettingsFileCheck check = plat::CheckSettingsFile(file);
    switch (check.outcome) {
        case plat::SettingsFileCheck::Outcome::kFine:
            return true;
        case plat::SettingsFileCheck::Outcome::kSetAside:
            LogError(
                "The settings file %s is refused (%s): kept as %s; the program starts with its "
                "defaults",
                file.c_str(), check.fault.c_str(), check.keptAs.c_str());
            plat::MessageBox(L"设置文件已损坏，程序将使用默认设置启动。\n损坏的文件已保留为：\n" +
                                 Utf8ToWide(check.keptAs),
                             L"Varnel", plat::MB_OK | plat::MB_ICONWARNING);
            return true;
        case plat::SettingsFileCheck::Outcome::kStuck:
            break;
    }
    LogError("The settings file %s is refused (%s) and cannot be set aside: %s", file.c_str(),
             check.fault.c_str(), std::strerror(check.error));
    plat::MessageBox(L"设置文件已损坏，且无法改名保留（" + Utf8ToWide(std::strerror(check.error)) +
                         L"）：\n" + Utf8ToWide(file) + L"\n请移走该文件后再启动程序。",
                     L"Varnel", plat::MB_OK | plat::MB_ICONERROR);
    return false;
}
