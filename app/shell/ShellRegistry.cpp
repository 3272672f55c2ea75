#include "app/shell/ShellRegistry.h"

#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstring>

#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/Msg.h"
#include "platform/base/SettingsFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/settings/ProgramSettings.h"
#include "services/tablestore/WriteFailureText.h"

std::string ShellRegistry::FileName() {
    return plat::SettingsFileName();
}

bool ShellRegistry::Write(const char* name, const std::string& value) {
    QSettings settings(QString::fromStdString(FileName()), QSettings::IniFormat);
    settings.setValue(QString::fromUtf8(name), QString::fromStdString(value));
    // The result comes from the save, because setValue returns nothing and does not itself show
    // whether the file was written.
    return plat::SaveSettings(settings);
}

std::string ShellRegistry::Read(const char* name) {
    QSettings settings(QString::fromStdString(FileName()), QSettings::IniFormat);
    // A missing key gives an invalid QVariant, whose toString is empty, so it cannot be told apart
    // from a stored empty text.
    return settings.value(QString::fromUtf8(name)).toString().toStdString();
}

bool ShellRegistry::Write2Register(const std::string& programDir) {
    if (Write(kPath, programDir))
        return true;
    SendDiagnostic("MainFrm.cpp", "CMainFrame::OnCreate", 206, "Write2Register()");
    return false;
}

std::unique_ptr<plat::StandInSettingsFile> ShellRegistry::CheckAtStart() {
    const std::string file = FileName();
    const plat::SettingsFileCheck check = plat::CheckSettingsFile(file);
    switch (check.outcome) {
        case plat::SettingsFileCheck::Outcome::kFine:
            return nullptr;
        case plat::SettingsFileCheck::Outcome::kSetAside:
            LogError(
                "The settings file %s is refused (%s): kept as %s; the program starts with its "
                "defaults",
                file.c_str(), check.fault.c_str(), check.keptAs.c_str());
            plat::MessageBox(L"设置文件已损坏，程序将使用默认设置启动。\n损坏的文件已保留为：\n" +
                                 Utf8ToWide(check.keptAs),
                             L"Varnel", plat::MB_OK | plat::MB_ICONWARNING);
            // Null here as for a good file: the refused one was renamed, so its old name is free
            // for new settings.
            return nullptr;
        case plat::SettingsFileCheck::Outcome::kStuck:
            break;
    }
    auto standIn = std::make_unique<plat::StandInSettingsFile>();
    LogError(
        "The settings file %s is refused (%s) and cannot be set aside: %s; the program starts "
        "with its defaults, neither reads nor writes that file, and keeps this run's settings "
        "in %s, which it removes at exit",
        file.c_str(), check.fault.c_str(), std::strerror(check.error), standIn->FileName().c_str());
    // EEXIST: every name beside it is taken (plat::MoveAside).
    const std::wstring why = check.error == EEXIST ? std::wstring(L"保留用的文件名都已被占用")
                                                   : ErrnoReasonText(check.error);
    plat::MessageBox(L"设置文件已损坏，且无法改名保留（" + why + L"）：\n" + Utf8ToWide(file) +
                         L"\n程序将使用默认设置启动，本次运行不读取也不改写该文件，"
                         L"退出时不保存本次的设置。",
                     L"Varnel", plat::MB_OK | plat::MB_ICONWARNING);
    // Ownership passes to the caller, which has to keep the object for as long as the run uses its
    // settings.
    return standIn;
}
