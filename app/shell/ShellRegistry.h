#pragma once
// The program's registry key "Software\Quorvex\Info": an INI file read and written through
// QSettings in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), as
// Quorvex/Info.ini. Values (texts):
//   "path"    the program folder, written at every start
//   "backup"  the full path of the last verified backup copy of data.db
// The folder is looked up at each call, so a test that points XDG_CONFIG_HOME elsewhere gets
// its own file. Threads: any; QSettings serialises access to the file.
#include <string>

class ShellRegistry {
public:
    static constexpr const char* kPath = "path";
    static constexpr const char* kBackup = "backup";

    ShellRegistry() = delete;

    // The INI file that stands for the key.
    static std::string FileName();
    // Writes the value; false when the file cannot be written.
    static bool Write(const char* name, const std::string& value);
    // The value; "" when missing.
    static std::string Read(const char* name);

    // At start: "path" = the program folder; a failure is reported as a diagnostic
    // (MSG_DIAGNOSTIC_TEXT) and start-up goes on.
    static bool Write2Register(const std::string& programDir);
};
