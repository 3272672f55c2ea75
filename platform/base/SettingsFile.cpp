#include "platform/base/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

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

}  // namespace

std::string SettingsFileName() {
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

}  // namespace plat
