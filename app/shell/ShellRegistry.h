#pragma once
// The program's registry key "Software\Quorvex\Info": the settings file
// (platform/base/SettingsFile.h: Quorvex/Info.ini in the user's configuration folder) read and
// written through QSettings. Values (texts):
//   "path"      the program folder, written at every start
//   "backup"    the full path of the last verified backup copy of data.db
//   "geometry"  the main window's geometry at the last exit (base64 of QWidget::saveGeometry)
// (The file dialogs keep their last folder in the same file: platform/ui/FileDialogs.h.)
// The folder is looked up at each call, so a test that points XDG_CONFIG_HOME elsewhere gets
// its own file. Threads: any; QSettings serialises access to the file.
//
// The start checks the file (CheckAtStart) once it holds the single instance and before
// anything reads the file through QSettings. Every write saves through plat::SaveSettings
// (platform/settings/ProgramSettings.h), which keeps only the program's own keys.
#include <memory>
#include <string>

#include "platform/base/SettingsFile.h"

class ShellRegistry {
public:
    static constexpr const char* kPath = "path";
    static constexpr const char* kBackup = "backup";
    static constexpr const char* kGeometry = "geometry";

    ShellRegistry() = delete;

    // The INI file that stands for the key.
    static std::string FileName();
    // Writes the value; false when the file cannot be written.
    static bool Write(const char* name, const std::string& value);
    // The value; "" when missing.
    static std::string Read(const char* name);

    // A settings file beyond what the program writes (platform/base/SettingsFile.h) is renamed
    // to Info.ini.damaged (or the next free name), which the log and a message tell; the
    // program then starts with its defaults. Where it cannot be renamed (a folder the user
    // may not write), reading it would cost without bound, and writing it would lose it: the
    // run keeps its settings in a stand-in of its own, which it returns (the log and a
    // message tell). Null when the user's file is used.
    static std::unique_ptr<plat::StandInSettingsFile> CheckAtStart();

    // At start: "path" = the program folder; a failure is reported as a diagnostic
    // (MSG_DIAGNOSTIC_TEXT) and start-up goes on.
    static bool Write2Register(const std::string& programDir);
};
