#include "platform/base/SettingsFile.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/RegularFile.h"

namespace plat {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One line of the text as QSettings' INI reader cuts it: [start, end), with the first '='
// outside quotes at equals (npos: none). A quote runs on past line ends and a backslash takes
// the next character (a line end too) with it; blank lines and comment lines (';' first) are
// passed over, and a ';' outside quotes ends the line. false at the end of the text.
struct IniLine {
    size_t start = 0;
    size_t end = 0;
    size_t equals = std::string_view::npos;
};

bool NextLine(std::string_view text, size_t& at, IniLine& line) {
    const size_t size = text.size();
    size_t start = at;
    while (start < size && IsSpace(text[start]))
        ++start;
    size_t i = start;
    size_t equals = std::string_view::npos;
    bool quoted = false;
    while (i < size) {
        const char c = text[i++];
        if (c == '=') {
            if (!quoted && equals == std::string_view::npos)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!quoted) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char next = text[i++];
                if (i < size &&
                    ((next == '\n' && text[i] == '\r') || (next == '\r' && text[i] == '\n')))
                    ++i;
            }
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < size && text[i] != '\n' && text[i] != '\r')
                    ++i;
                while (i < size && IsSpace(text[i]))
                    ++i;
                start = i;
            } else if (!quoted) {
                --i;
                break;
            }
        }
    }
    at = i;
    line = {start, i, equals};
    return i > start;
}

// The separators a name may hold once QSettings has read it: each '/' and '\', and each '%'
// (which may escape one).
size_t Separators(std::string_view name) {
    size_t count = 0;
    for (char c : name)
        count += c == '/' || c == '\\' || c == '%';
    return count;
}

// The first characters of an item of a value as QSettings unescapes it (UTF-16 units), as far
// as it takes to tell whether the item goes to Qt's data stream.
class ItemStart {
public:
    void Add(char16_t c) {
        if (size_ < kLongest)
            units_[size_++] = c;
    }
    void Clear() { size_ = 0; }
    bool Decoded() const { return Begins(u"@Variant(") || Begins(u"@DateTime("); }

private:
    static constexpr size_t kLongest = 10;
    bool Begins(std::u16string_view prefix) const {
        return std::u16string_view(units_, size_).starts_with(prefix);
    }
    char16_t units_[kLongest] = {};
    size_t size_ = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character a one-letter escape stands for; -1 for another letter.
int PlainEscape(char code) {
    constexpr std::string_view kCodes = "abfnrtv\"?'\\";
    constexpr std::string_view kUnits = "\a\b\f\n\r\t\v\"?'\\";
    const size_t at = kCodes.find(code);
    return at == std::string_view::npos ? -1 : kUnits[at];
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Whether QSettings may hand an item of the value (the text after a key's '=') to Qt's data
// stream. The value is unescaped as QSettings' INI reader does it: spaces and tabs at the start
// of an item and after a closing quote are passed over, quotes are dropped, a ',' outside
// quotes ends an item (a list), "\x" takes every hex digit that follows and an octal escape
// every octal digit, each into one 16-bit unit that wraps, "\" before a line end takes that
// line end, and an unknown escape drops its character. Bytes of 0x80 and above make no '@' or
// ASCII character: a run of them counts as one other character where an ASCII byte follows it
// before the next escape, quote or ',' (QSettings' decoder makes at least one there), and as
// none at the end of such a stretch (where it may keep a cut sequence for later), so an item
// is never seen beginning otherwise than QSettings may see it.
bool DecodedAsData(std::string_view value) {
    const size_t size = value.size();
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(value[i]); };
    ItemStart item;
    bool quoted = false;
    size_t i = 0;
    const auto passSpaces = [&] {
        while (i < size && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    passSpaces();
    while (i < size) {
        const char c = value[i];
        if (c == '\\') {
            if (++i == size)
                break;
            const char code = value[i++];
            if (const int unit = PlainEscape(code); unit >= 0) {
                item.Add(static_cast<char16_t>(unit));
                continue;
            }
            if (code == 'x') {
                if (i < size && HexDigit(value[i]) >= 0) {
                    char16_t unit = 0;
                    for (; i < size && HexDigit(value[i]) >= 0; ++i)
                        unit = static_cast<char16_t>(unit * 16 + HexDigit(value[i]));
                    item.Add(unit);
                }
            } else if (IsOctal(code)) {
                auto unit = static_cast<char16_t>(code - '0');
                for (; i < size && IsOctal(value[i]); ++i)
                    unit = static_cast<char16_t>(unit * 8 + (value[i] - '0'));
                item.Add(unit);
            } else if ((code == '\n' || code == '\r') && i < size &&
                       (value[i] == '\n' || value[i] == '\r') && value[i] != code) {
                ++i;
            }
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = !quoted;
            if (!quoted)
                passSpaces();
            continue;
        }
        if (c == ',' && !quoted) {
            if (item.Decoded())
                return true;
            item.Clear();
            ++i;
            passSpaces();
            continue;
        }
        // A stretch as it stands, up to the next escape, quote or ',' (a quoted ',' first).
        size_t end = i + 1;
        while (end < size && value[end] != '\\' && value[end] != '"' && value[end] != ',')
            ++end;
        while (i < end) {
            if (byte(i) < 0x80) {
                item.Add(static_cast<char16_t>(byte(i++)));
                continue;
            }
            while (i < end && byte(i) >= 0x80)
                ++i;
            if (i < end)
                item.Add(u'\uFFFD');
        }
    }
    return item.Decoded();
}

// The file of the StandInSettingsFile that lives; "" when none does.
struct StandIn {
    std::mutex mutex;
    std::string file;
};

StandIn& CurrentStandIn() {
    static StandIn standIn;
    return standIn;
}

}  // namespace

std::string SettingsFileName() {
    {
        StandIn& standIn = CurrentStandIn();
        const std::lock_guard<std::mutex> lock(standIn.mutex);
        if (!standIn.file.empty())
            return standIn.file;
    }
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

std::string SettingsTextFault(std::string_view text) {
    if (text.size() > kMaxSettingsBytes)
        return "larger than " + std::to_string(kMaxSettingsBytes) + " bytes";
    if (text.starts_with("\xEF\xBB\xBF"))  // a byte order mark, which QSettings passes over
        text.remove_prefix(3);
    size_t groups = 0;
    size_t keys = 0;
    size_t groupDepth = 1;  // the keys before the first group are the root's
    size_t at = 0;
    IniLine line;
    while (NextLine(text, at, line)) {
        const std::string_view whole = text.substr(line.start, line.end - line.start);
        const bool group = whole.front() == '[';
        // A group's name runs to its ']' (or the end of its line), a key to its '=' (or
        // the end of its line: a line without one is no key, but is counted as one).
        const std::string_view name = group ? whole.substr(1, whole.find(']') - 1)
                                            : whole.substr(0, line.equals == std::string_view::npos
                                                                  ? whole.size()
                                                                  : line.equals - line.start);
        if (group && ++groups > kMaxSettingsGroups)
            return "more than " + std::to_string(kMaxSettingsGroups) + " groups";
        if (!group && ++keys > kMaxSettingsKeys)
            return "more than " + std::to_string(kMaxSettingsKeys) + " keys";
        if (name.size() > kMaxSettingsNameBytes)
            return std::string(group ? "a group name" : "a key") + " longer than " +
                   std::to_string(kMaxSettingsNameBytes) + " bytes";
        const size_t depth = Separators(name) + 1 + (group ? 0 : groupDepth);
        if (depth > kMaxSettingsDepth)
            return std::string(group ? "a group path" : "a key path") + " deeper than " +
                   std::to_string(kMaxSettingsDepth) + " parts";
        if (group)
            groupDepth = depth;
        else if (line.equals != std::string_view::npos &&
                 DecodedAsData(text.substr(line.equals + 1, line.end - line.equals - 1)))
            return "a value for Qt's data stream (@Variant or @DateTime), which the program "
                   "never writes";
    }
    return std::string();
}

SettingsFileCheck CheckSettingsFile(const std::string& path) {
    SettingsFileCheck check;
    std::string text;
    const int error = ReadRegularFile(path, kMaxSettingsBytes, text);
    if (error == EFBIG)
        check.fault = "larger than " + std::to_string(kMaxSettingsBytes) + " bytes";
    else if (error == EISDIR || error == EINVAL)
        check.fault = "not a file";
    else if (error == 0)
        check.fault = SettingsTextFault(text);
    // Any other error (none there, not readable): QSettings cannot read it either.
    if (check.fault.empty())
        return check;
    check.keptAs = MoveAside(path, kDamagedSettingsSuffix);
    if (check.keptAs.empty()) {
        check.outcome = SettingsFileCheck::Outcome::kStuck;
        check.error = errno;
    } else {
        check.outcome = SettingsFileCheck::Outcome::kSetAside;
    }
    return check;
}

StandInSettingsFile::StandInSettingsFile() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/varnel-settings-XXXXXX";
    if (::mkdtemp(pattern.data())) {
        folder_ = pattern;
        file_ = folder_ + "/Info.ini";
    } else {
        file_ = "/dev/null/Quorvex/Info.ini";
    }
    StandIn& standIn = CurrentStandIn();
    const std::lock_guard<std::mutex> lock(standIn.mutex);
    standIn.file = file_;
}

StandInSettingsFile::~StandInSettingsFile() {
    {
        StandIn& standIn = CurrentStandIn();
        const std::lock_guard<std::mutex> lock(standIn.mutex);
        standIn.file.clear();
    }
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

}  // namespace plat
