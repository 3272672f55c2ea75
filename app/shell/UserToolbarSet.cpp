/*
 * Keeps the user's toolbars in memory and moves them, and the window's toolbar placement, to and
 * from the settings file. An edit finds its toolbar by index, checks the name, position or
 * command, and only then changes the list; loading runs the stored texts through the same checks.
 * Edits stay in memory until Save, while the placement functions go straight to the file and share
 * no state with the toolbars.
 */
#include "app/shell/UserToolbarSet.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdint>

#include "app/shell/ShellRegistry.h"
#include "app/shell/ToolbarPlacement.h"
#include "foundation/bindings/LogBinding.h"
#include "platform/settings/ProgramSettings.h"

namespace {

// The stored placement holds every toolbar of the set, and no more.
static_assert(ToolbarPlacement::kMaxToolbars == size_t{UserToolbarSet::kMaxToolbars});

// Six digits are at most 999999, so ParseCommands can add up an id in an int without overflow.
// With 64 commands the longest text is 64 * 7 - 1 = 447 characters.
constexpr size_t kMaxIdDigits = 6;
// The longest command text: kMaxCommands ids of kMaxIdDigits digits and a space after each
// but the last.
constexpr size_t kMaxCommandsText = UserToolbarSet::kMaxCommands * (kMaxIdDigits + 1) - 1;

// Tested only on the ends of a name, so these characters may stand inside one. Tabs and line
// breaks are left to CharFits.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0xFEFF;
}

bool CharFits(wchar_t c) {
    // wchar_t may be signed; as unsigned, a negative value becomes huge and fails the upper bound
    // below.
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return false;  // control characters
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
        return false;
    // The mask ignores the lowest bit and those above the sixteenth, so it matches the last two
    // code points of each plane: 0x1FFFE and 0x1FFFF both give 0xFFFE.
    return !((u & 0xFFFE) == 0xFFFE || (u >= 0xFDD0 && u <= 0xFDEF));  // non-characters
}

QString Key(int index, const char* field) {
    return QStringLiteral("UserToolbar-%1/%2").arg(index).arg(QLatin1String(field));
}

// The settings file, at the profile key.
struct Profile {
    Profile() : settings(QString::fromStdString(ShellRegistry::FileName()), QSettings::IniFormat) {
        settings.beginGroup(QString::fromWCharArray(UserToolbarSet::kProfileKey));
    }
    QSettings settings;
};

// A stored text of at most `limit` characters; false for any other kind of value.
bool ReadText(const QSettings& settings, const QString& key, qsizetype limit, QString& text) {
    const QVariant value = settings.value(key);
    // A missing key gives an invalid variant, and bare commas in the INI file give a list;
    // toString alone would turn both into an empty text.
    if (value.typeId() != QMetaType::QString)
        return false;
    text = value.toString();
    return text.size() <= limit;
}

}  // namespace

UserToolbarSet::UserToolbarSet(const std::vector<int>& offered) {
    for (int command : offered) {
        if (offered_.size() >= kMaxOffered)
            break;
        if (command > 0 && command != kCustomizeCommand && !IsOffered(command))
            offered_.push_back(command);
    }
}

bool UserToolbarSet::IsOffered(int command) const {
    return std::find(offered_.begin(), offered_.end(), command) != offered_.end();
}

// The pointer leads into the vector, so a later Add, Remove or Load can leave it dangling.
const UserToolbarSet::Toolbar* UserToolbarSet::Find(int index) const {
    for (const Toolbar& toolbar : toolbars_)
        if (toolbar.index == index)
            return &toolbar;
    return nullptr;
}

UserToolbarSet::Toolbar* UserToolbarSet::FindMutable(int index) {
    return const_cast<Toolbar*>(Find(index));
}

bool UserToolbarSet::NameFits(const std::wstring& name, int self) const {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    if (IsSpace(name.front()) || IsSpace(name.back()))
        return false;
    if (!std::all_of(name.begin(), name.end(), CharFits))
        return false;
    // The comparison is exact, so names that differ only in case may stand side by side. Skipping
    // self lets Rename accept the name a toolbar already has.
    for (const Toolbar& toolbar : toolbars_)
        if (toolbar.index != self && toolbar.name == name)
            return false;
    return true;
}

// Gaps left by Remove are filled first: with 0, 1 and 3 in use the result is 2, which Add then has
// to insert before 3 to keep the order.
int UserToolbarSet::FreeIndex() const {
    for (int index = 0; index < kMaxToolbars; ++index)
        if (!Find(index))
            return index;
    return -1;
}

int UserToolbarSet::Add(const std::wstring& name) {
    const int index = FreeIndex();
    if (index < 0 || !NameFits(name))
        return -1;
    Toolbar toolbar;
    toolbar.index = index;
    toolbar.name = name;
    toolbars_.insert(std::upper_bound(toolbars_.begin(), toolbars_.end(), index,
                                      [](int i, const Toolbar& t) { return i < t.index; }),
                     std::move(toolbar));
    return index;
}

bool UserToolbarSet::Rename(int index, const std::wstring& name) {
    Toolbar* toolbar = FindMutable(index);
    if (!toolbar || !NameFits(name, index))
        return false;
    toolbar->name = name;
    return true;
}

// The other toolbars keep their indices, which name their stored entries; the removed one's entry
// stays in the file until Save.
bool UserToolbarSet::Remove(int index) {
    const auto it = std::find_if(toolbars_.begin(), toolbars_.end(),
                                 [index](const Toolbar& t) { return t.index == index; });
    if (it == toolbars_.end())
        return false;
    toolbars_.erase(it);
    return true;
}

// Shared by Insert and ParseCommands, so edited and loaded lists obey the same limits. The toolbar
// need not belong to the set: ParseCommands passes a scratch one.
bool UserToolbarSet::CommandFits(const Toolbar& toolbar, int command) const {
    return IsOffered(command) && toolbar.commands.size() < kMaxCommands &&
           std::find(toolbar.commands.begin(), toolbar.commands.end(), command) ==
               toolbar.commands.end();
}

bool UserToolbarSet::Insert(int index, size_t position, int command) {
    Toolbar* toolbar = FindMutable(index);
    if (!toolbar || position > toolbar->commands.size() || !CommandFits(*toolbar, command))
        return false;
    toolbar->commands.insert(toolbar->commands.begin() + static_cast<ptrdiff_t>(position), command);
    return true;
}

bool UserToolbarSet::RemoveAt(int index, size_t position) {
    Toolbar* toolbar = FindMutable(index);
    if (!toolbar || position >= toolbar->commands.size())
        return false;
    toolbar->commands.erase(toolbar->commands.begin() + static_cast<ptrdiff_t>(position));
    return true;
}

bool UserToolbarSet::Move(int index, size_t from, size_t to) {
    Toolbar* toolbar = FindMutable(index);
    if (!toolbar || from >= toolbar->commands.size() || to >= toolbar->commands.size())
        return false;
    const int command = toolbar->commands[from];
    toolbar->commands.erase(toolbar->commands.begin() + static_cast<ptrdiff_t>(from));
    // The target counts in the shortened list: moving 0 to 2 in 5 7 9 leaves 7 9, then gives 7 9
    // 5. It was below the old count, so it is at most the new one, where insert still appends.
    toolbar->commands.insert(toolbar->commands.begin() + static_cast<ptrdiff_t>(to), command);
    return true;
}

std::string UserToolbarSet::CommandsText(const std::vector<int>& commands) {
    std::string text;
    for (int command : commands) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(command);
    }
    return text;
}

// The output list is written only on success. An empty text skips the loop and gives an empty
// list, matching what CommandsText writes for one.
bool UserToolbarSet::ParseCommands(std::string_view text, std::vector<int>& commands) const {
    if (text.size() > kMaxCommandsText)
        return false;
    Toolbar parsed;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view token = text.substr(at, end - at);
        if (token.empty() || token.size() > kMaxIdDigits ||
            !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        // Leading zeros pass: 007 is read as 7, and the next Save writes it as 7.
        int command = 0;
        for (char c : token)
            command = command * 10 + (c - '0');
        if (!CommandFits(parsed, command))
            return false;
        parsed.commands.push_back(command);
        if (end == text.size())
            break;
        at = end + 1;
        if (at == text.size())
            return false;  // a space at the end
    }
    commands = std::move(parsed.commands);
    return true;
}

UserToolbarSet::LoadReport UserToolbarSet::Load() {
    LoadReport report;
    Profile profile;
    // Names are checked against what this load has accepted so far, not against the current
    // toolbars; of two stored toolbars with the same name, the lower index stays.
    UserToolbarSet loaded(offered_);
    for (int index = 0; index < kMaxToolbars; ++index) {
        const QString nameKey = Key(index, "Name");
        const QString commandsKey = Key(index, "Commands");
        // With neither key nothing was stored at this index. With only one, the entry goes on and
        // is refused, because ReadText fails on the missing key.
        if (!profile.settings.contains(nameKey) && !profile.settings.contains(commandsKey))
            continue;
        QString name;
        QString commands;
        std::vector<int> ids;
        // A name's characters may take two UTF-16 units each.
        if (ReadText(profile.settings, nameKey, 2 * kMaxNameLength, name) &&
            ReadText(profile.settings, commandsKey, kMaxCommandsText, commands) &&
            loaded.NameFits(name.toStdWString()) &&
            loaded.ParseCommands(commands.toStdString(), ids)) {
            Toolbar toolbar;
            toolbar.index = index;
            toolbar.name = name.toStdWString();
            toolbar.commands = std::move(ids);
            loaded.toolbars_.push_back(std::move(toolbar));
            ++report.loaded;
        } else {
            ++report.refused;
            LogError("User toolbar %d: the stored entry is refused and left out", index);
        }
    }
    toolbars_ = std::move(loaded.toolbars_);
    return report;
}

bool UserToolbarSet::Save() const {
    Profile profile;
    // Removing the group takes both keys at once. All ten go first, so entries that Load refused
    // are erased too, not just those of removed toolbars.
    for (int index = 0; index < kMaxToolbars; ++index)
        profile.settings.remove(QStringLiteral("UserToolbar-%1").arg(index));
    for (const Toolbar& toolbar : toolbars_) {
        profile.settings.setValue(Key(toolbar.index, "Name"),
                                  QString::fromStdWString(toolbar.name));
        profile.settings.setValue(Key(toolbar.index, "Commands"),
                                  QString::fromStdString(CommandsText(toolbar.commands)));
    }
    return plat::SaveSettings(profile.settings);
}

std::optional<std::string> UserToolbarSet::FitPlacement(std::string_view bytes,
                                                        const CRect& screen) {
    std::optional<ToolbarPlacement> placement = ToolbarPlacement::Read(bytes, kPlacementVersion);
    if (!placement)
        return std::nullopt;
    placement->Fit(screen);
    return placement->Write();
}

bool UserToolbarSet::SavePlacement(std::string_view bytes, const CRect& screen) {
    const std::optional<std::string> fitted = FitPlacement(bytes, screen);
    Profile profile;
    if (fitted) {
        profile.settings.setValue(
            QStringLiteral("ToolbarState"),
            QByteArray(fitted->data(), static_cast<qsizetype>(fitted->size())));
    } else {
        LogError("User toolbars: the window's placement is not of its known shape; not stored");
        // The result below tells only whether the file was written, so true can also follow a
        // refused placement.
        profile.settings.remove(QStringLiteral("ToolbarState"));
    }
    return plat::SaveSettings(profile.settings);
}

std::string UserToolbarSet::LoadPlacement(const CRect& screen) {
    Profile profile;
    const QVariant value = profile.settings.value(QStringLiteral("ToolbarState"));
    if (!value.isValid())
        return std::string();
    if (value.typeId() == QMetaType::QByteArray) {
        // The view below points into this array, which has to outlive the comparison. The length
        // is passed along because the state contains zero bytes.
        const QByteArray bytes = value.toByteArray();
        const std::string_view stored(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (std::optional<std::string> fitted = FitPlacement(stored, screen)) {
            // They differ, for example, when the free area has shrunk and a floating toolbar had
            // to be moved in. Only the returned bytes are fitted; the file keeps the old ones
            // until SavePlacement.
            if (*fitted != stored)
                LogDebug("User toolbars: the stored placement is fitted to the screen");
            return std::move(*fitted);
        }
    }
    LogError("User toolbars: the stored placement is refused; the toolbars dock as new ones");
    return std::string();
}
