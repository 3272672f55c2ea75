#pragma once
// The program's settings file (what the original kept under the registry key
// "Software\Quorvex\Info"): an INI file in the user's configuration folder, read and written
// through QSettings by the layers that keep a setting there. The folder is looked up at each
// call, so a test that points XDG_CONFIG_HOME elsewhere gets its own file.
//
// The file is outside input, and QSettings reads it whole into memory, keeping every key with
// its whole group path: a large file of many keys under a long or deep group path costs
// gigabytes and minutes before the first value is read. So the start checks the file first
// (CheckSettingsFile), before anything opens it through QSettings, against bounds far above
// what the program ever writes (a few dozen values, the largest a toolbar placement of at
// most 8 KiB; platform/settings/ProgramSettings.h keeps every save to them) and far below what
// is costly to read.
//
// QSettings also decodes each value of every group when it reads one: a value "@Variant(...)"
// or "@DateTime(...)" goes through Qt's data stream, which trusts the counts and the nesting it
// finds (a list nested some 25,000 deep overflows the stack, a region claiming 2^31 - 1
// rectangles takes minutes). The program stores texts and byte arrays only, never such a
// value, so the check refuses a file that holds one, without decoding it.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// $XDG_CONFIG_HOME/Quorvex/Info.ini when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/Quorvex/Info.ini (UTF-8); while a StandInSettingsFile lives, its file.
std::string SettingsFileName();

inline constexpr size_t kMaxSettingsBytes = 256 * 1024;
inline constexpr size_t kMaxSettingsGroups = 64;  // "[group]" lines
inline constexpr size_t kMaxSettingsKeys = 1024;  // other lines
// The longest name of a group or of a key, in bytes as written.
inline constexpr size_t kMaxSettingsNameBytes = 256;
// The most parts of a key's path: its group's parts and its own.
inline constexpr size_t kMaxSettingsDepth = 16;
// What a settings file beyond the bounds is renamed to (then with "-2", "-3", ... after it
// while the name is taken).
inline constexpr const char* kDamagedSettingsSuffix = ".damaged";

// Why the text of a settings file is beyond the bounds; "" when it is within them. The text is
// cut into lines as QSettings' INI reader cuts it (a quote runs on past line ends, a backslash
// takes a line end with it, comment lines are passed over); every figure is counted so that it
// is never below what QSettings makes of the text: each line counts (as a group when it begins
// with '['), and each '/', '\' and '%' (which may escape a separator) in a name counts as a
// separator. A value is unescaped and cut into a list as QSettings does, and refused when an
// item of it may begin with "@Variant(" or "@DateTime(" once QSettings has read it.
std::string SettingsTextFault(std::string_view text);

struct SettingsFileCheck {
    enum class Outcome {
        kFine,      // no file, one within the bounds, or one that cannot be read at all
        kSetAside,  // refused (beyond the bounds, or not a file), renamed to keptAs
        kStuck,     // refused, and renaming it failed (error)
    };
    Outcome outcome = Outcome::kFine;
    std::string fault;   // why it is refused
    std::string keptAs;  // kSetAside: its name now
    int error = 0;       // kStuck: errno of the rename
};

// Reads at most kMaxSettingsBytes + 1 bytes of the file at path (a folder, a pipe or a device
// is not read, and is refused) and renames a refused one to the first free name of path +
// kDamagedSettingsSuffix (+ "-2", ...), never replacing anything, so that nothing is lost and
// the start goes on with defaults.
SettingsFileCheck CheckSettingsFile(const std::string& path);

// The settings of a run that must leave the user's file alone (refused, and it cannot be set
// aside): while it lives, SettingsFileName() names Info.ini in a private folder of its own
// under $TMPDIR (or /tmp), so the run keeps its settings there, and the user's file is neither
// read nor written. Its end removes that folder with all it holds and names the user's file
// again. Where no folder can be made, it names a file below /dev/null, which nothing can read
// or make: the run then keeps nothing. One at a time.
class StandInSettingsFile {
public:
    StandInSettingsFile();
    ~StandInSettingsFile();
    StandInSettingsFile(const StandInSettingsFile&) = delete;
    StandInSettingsFile& operator=(const StandInSettingsFile&) = delete;

    // The file that stands in.
    const std::string& FileName() const { return file_; }

private:
    std::string folder_;  // "" when none could be made
    std::string file_;
};

}  // namespace plat
