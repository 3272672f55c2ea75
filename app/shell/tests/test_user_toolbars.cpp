// The user's toolbars without widgets: the limits every change keeps, the stored form in the
// settings file and its reading, which leaves out what it refuses, and the check of the stored
// placement before the main window reads it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/ShellRegistry.h"
#include "app/shell/ToolbarPlacement.h"
#include "app/shell/UserToolbarSet.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/TempDir.h"

namespace {

using Toolbar = UserToolbarSet::Toolbar;

constexpr CRect kScreen{0, 0, 1920, 1080};

class UserToolbarsTest : public ::testing::Test {
protected:
    UserToolbarsTest() { setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1); }

    // Writes one stored value under the profile key (an invalid value takes the key away).
    static void Store(const QString& key, const QVariant& value) {
        QSettings settings(QString::fromStdString(ShellRegistry::FileName()), QSettings::IniFormat);
        settings.beginGroup(QString::fromWCharArray(UserToolbarSet::kProfileKey));
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
        settings.sync();
    }

    TempDir temp{"varnel_toolbars_"};
};

// 1 to 100 may be placed.
std::vector<int> Offered() {
    std::vector<int> ids;
    for (int id = 1; id <= 100; ++id)
        ids.push_back(id);
    return ids;
}

TEST_F(UserToolbarsTest, ChangesKeepTheLimits) {
    UserToolbarSet set({32771, 32772, 126, 32771, 0, -5, 57665});
    EXPECT_EQ(set.Offered(), (std::vector<int>{32771, 32772, 57665}));  // 126 is every bar's

    // Ten toolbars at indices 0 to 9, then no more; a freed index is the next one used.
    for (int i = 0; i < UserToolbarSet::kMaxToolbars; ++i)
        EXPECT_EQ(set.Add(L"栏" + std::to_wstring(i)), i);
    EXPECT_EQ(set.Add(L"十一"), -1);
    EXPECT_TRUE(set.Remove(4));
    EXPECT_FALSE(set.Remove(4));
    EXPECT_EQ(set.FreeIndex(), 4);
    EXPECT_EQ(set.Add(L"新的"), 4);
    ASSERT_EQ(set.Toolbars().size(), 10u);
    EXPECT_EQ(set.Toolbars()[4].name, L"新的");  // ascending index

    // Names: each refused one leaves the toolbar as it was.
    const std::vector<std::wstring> refused = {
        L"",
        std::wstring(UserToolbarSet::kMaxNameLength + 1, L'名'),
        L" 前",
        L"后　",  // ideographic space
        L"a\tb",
        L"a\nb",
        std::wstring(L"a") + wchar_t(0x85),
        std::wstring(L"a") + wchar_t(0xD800),
        std::wstring(L"a") + wchar_t(0xFFFF),
        L"栏1",  // another toolbar's
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_FALSE(set.Rename(0, refused[i])) << "name " << i;
        EXPECT_EQ(set.Find(0)->name, L"栏0");
    }
    EXPECT_TRUE(set.Rename(0, L"栏0"));  // its own name
    EXPECT_TRUE(set.Rename(0, std::wstring(UserToolbarSet::kMaxNameLength, L'名')));
    EXPECT_FALSE(set.Rename(10, L"x"));

    // Commands: offered ones, once each, in the user's order.
    EXPECT_TRUE(set.Insert(1, 0, 32772));
    EXPECT_TRUE(set.Insert(1, 0, 32771));
    EXPECT_TRUE(set.Insert(1, 2, 57665));
    EXPECT_FALSE(set.Insert(1, 0, 32771));  // already there
    EXPECT_FALSE(set.Insert(1, 0, 126));
    EXPECT_FALSE(set.Insert(1, 0, 32773));  // not offered
    EXPECT_FALSE(set.Insert(1, 5, 32771));  // past the end
    EXPECT_FALSE(set.Insert(11, 0, 32771));
    EXPECT_EQ(set.Find(1)->commands, (std::vector<int>{32771, 32772, 57665}));
    EXPECT_TRUE(set.Move(1, 0, 2));
    EXPECT_EQ(set.Find(1)->commands, (std::vector<int>{32772, 57665, 32771}));
    EXPECT_FALSE(set.Move(1, 0, 3));
    EXPECT_TRUE(set.RemoveAt(1, 1));
    EXPECT_FALSE(set.RemoveAt(1, 2));
    EXPECT_EQ(set.Find(1)->commands, (std::vector<int>{32772, 32771}));
    EXPECT_TRUE(set.Insert(2, 0, 32771));  // another toolbar may hold it too

    // No more than kMaxCommands on one toolbar.
    UserToolbarSet many(Offered());
    ASSERT_EQ(many.Add(L"满"), 0);
    for (size_t i = 0; i < UserToolbarSet::kMaxCommands; ++i)
        ASSERT_TRUE(many.Insert(0, i, static_cast<int>(i) + 1));
    EXPECT_FALSE(many.Insert(0, 0, 99));
}

TEST_F(UserToolbarsTest, TheStoredFormRoundTrips) {
    UserToolbarSet set(Offered());
    EXPECT_TRUE(set.Load().loaded == 0 && set.Toolbars().empty());  // nothing stored yet
    for (int i = 0; i < UserToolbarSet::kMaxToolbars; ++i)
        ASSERT_EQ(set.Add(L"工具栏 " + std::to_wstring(i)), i);
    for (int i : {1, 2, 4, 5, 6, 7, 8})
        ASSERT_TRUE(set.Remove(i));
    ASSERT_TRUE(set.Rename(9, L"𠀀 \"=,;#[]\\ 末"));
    for (int id : {7, 3, 100, 1})
        ASSERT_TRUE(set.Insert(3, set.Find(3)->commands.size(), id));
    ASSERT_TRUE(set.Insert(9, 0, 42));
    EXPECT_EQ(UserToolbarSet::CommandsText(set.Find(3)->commands), "7 3 100 1");
    ASSERT_TRUE(set.Save());

    UserToolbarSet again(Offered());
    const UserToolbarSet::LoadReport report = again.Load();
    EXPECT_EQ(report.loaded, 3);
    EXPECT_EQ(report.refused, 0);
    EXPECT_EQ(again.Toolbars(), set.Toolbars());

    // A toolbar taken away is gone from the file too.
    ASSERT_TRUE(set.Remove(3));
    ASSERT_TRUE(set.Save());
    ASSERT_EQ(again.Load().loaded, 2);
    EXPECT_EQ(again.Toolbars(), set.Toolbars());

    // The placement comes back as written when it fits.
    std::string placement("\0\0\0\xff\0\0\0\x01\xfd\0\0\0\0", 13);
    placement += std::string(8, '\0') + std::string("\0\0\0\x04\0\0\0\x04\0\0\0\x08\0\0\0\x08", 16);
    placement += std::string("\xfc\0\0\0\0", 5);
    ASSERT_TRUE(UserToolbarSet::SavePlacement(placement, kScreen));
    EXPECT_EQ(UserToolbarSet::LoadPlacement(kScreen), placement);
}

// Each stored entry is read as a whole: one that breaks a rule is left out, the good one
// beside it loads.
TEST_F(UserToolbarsTest, HostileEntriesAreLeftOut) {
    UserToolbarSet good(Offered());
    ASSERT_EQ(good.Add(L"好"), 0);
    ASSERT_TRUE(good.Insert(0, 0, 5));
    ASSERT_TRUE(good.Save());

    QStringList tooMany;
    for (int id = 1; id <= static_cast<int>(UserToolbarSet::kMaxCommands) + 1; ++id)
        tooMany << QString::number(id);
    const QVariant none;
    const struct {
        const char* what;
        QVariant name;
        QVariant commands;
    } cases[] = {
        {"no name", none, QStringLiteral("1")},
        {"no commands", QStringLiteral("x"), none},
        {"empty name", QStringLiteral(""), QStringLiteral("1")},
        {"long name", QString(UserToolbarSet::kMaxNameLength + 1, QChar(u'名')),
         QStringLiteral("1")},
        {"name with a tab", QStringLiteral("a\tb"), QStringLiteral("1")},
        {"the other toolbar's name", QStringLiteral("好"), QStringLiteral("1")},
        {"a list for a name", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("1")},
        {"bytes for a name", QByteArray("x"), QStringLiteral("1")},
        {"an id not offered", QStringLiteral("x"), QStringLiteral("1 101")},
        {"the customise command", QStringLiteral("x"), QStringLiteral("126")},
        {"a repeat", QStringLiteral("x"), QStringLiteral("3 4 3")},
        {"too many ids", QStringLiteral("x"), tooMany.join(u' ')},
        {"a huge text", QStringLiteral("x"), QString(1 << 16, QChar(u'1'))},
        {"a sign", QStringLiteral("x"), QStringLiteral("-1")},
        {"a letter", QStringLiteral("x"), QStringLiteral("1e2")},
        {"hexadecimal", QStringLiteral("x"), QStringLiteral("0x10")},
        {"too many digits", QStringLiteral("x"), QStringLiteral("0000001")},
        {"two spaces", QStringLiteral("x"), QStringLiteral("1  2")},
        {"a space at the end", QStringLiteral("x"), QStringLiteral("1 ")},
        {"a space first", QStringLiteral("x"), QStringLiteral(" 1")},
        {"a list of ids", QStringLiteral("x"),
         QStringList{QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store(QStringLiteral("UserToolbar-1/Name"), c.name);
        Store(QStringLiteral("UserToolbar-1/Commands"), c.commands);
        UserToolbarSet set(Offered());
        const UserToolbarSet::LoadReport report = set.Load();
        EXPECT_EQ(report.loaded, 1);
        EXPECT_EQ(report.refused, 1);
        EXPECT_EQ(set.Toolbars(), good.Toolbars());
    }

    // The same entry, well formed, loads; an index past 9 is never read.
    Store(QStringLiteral("UserToolbar-1/Name"), QStringLiteral("x"));
    Store(QStringLiteral("UserToolbar-1/Commands"), QStringLiteral(""));
    Store(QStringLiteral("UserToolbar-10/Name"), QStringLiteral("y"));
    Store(QStringLiteral("UserToolbar-10/Commands"), QStringLiteral("1"));
    UserToolbarSet set(Offered());
    const UserToolbarSet::LoadReport report = set.Load();
    EXPECT_EQ(report.loaded, 2);
    EXPECT_EQ(report.refused, 0);
    ASSERT_NE(set.Find(1), nullptr);
    EXPECT_TRUE(set.Find(1)->commands.empty());
    EXPECT_EQ(set.Toolbars().size(), 2u);
}

// Builds a saved state: header, no docked windows, then the toolbar lines given as
// (side, names).
std::string State(int version,
                  const std::vector<std::pair<int, std::vector<std::u16string>>>& lines) {
    std::string bytes;
    const auto word = [&bytes](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((v >> shift) & 0xff);
    };
    word(0xff);
    word(static_cast<uint32_t>(version));
    bytes += '\xfd';
    word(0);
    word(0);
    word(0);
    for (uint32_t corner : {4u, 4u, 8u, 8u})
        word(corner);
    bytes += '\xfc';
    word(static_cast<uint32_t>(lines.size()));
    for (const auto& [side, names] : lines) {
        word(static_cast<uint32_t>(side));
        word(static_cast<uint32_t>(names.size()));
        for (const std::u16string& name : names) {
            word(static_cast<uint32_t>(name.size() * 2));
            for (char16_t c : name) {
                bytes += static_cast<char>(c >> 8);
                bytes += static_cast<char>(c & 0xff);
            }
            bytes += '\x01';
            word(0);
            word(0xffffffff);
            word(0);
            word(0);
        }
    }
    return bytes;
}

// Replaces the 32-bit word at the offset.
std::string WithWord(std::string bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    return bytes;
}

TEST_F(UserToolbarsTest, OnlyAPlacementOfTheWindowsShapeIsReadBack) {
    const std::string good =
        State(1, {{2, {u"UserToolbar-0", u"UserToolbar-3"}}, {0, {u"UserToolbar-9"}}});
    EXPECT_TRUE(UserToolbarSet::FitPlacement(good, kScreen));
    constexpr size_t kLines = 38;       // the count of lines
    constexpr size_t kFirstCount = 46;  // the count of toolbars on the first line
    constexpr size_t kFirstName = 50;   // the byte length of the first name
    const std::string eleven(11, 'x');
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"another version", State(2, {})},
        {"docked windows", WithWord(State(1, {}), 9, 1)},
        {"a corner with no area", WithWord(State(1, {}), 21, 3)},
        {"lines the bytes do not hold", WithWord(State(1, {}), kLines, 11)},
        {"a huge line count", WithWord(good, kLines, 0x7fffffff)},
        {"a huge toolbar count", WithWord(good, kFirstCount, 0x7fffffff)},
        {"eleven toolbars", State(1, {{2, std::vector<std::u16string>(6, u"a")},
                                      {3, std::vector<std::u16string>(5, u"b")}})},
        {"a side that is none", WithWord(good, 42, 4)},
        {"a null name", WithWord(good, kFirstName, 0xffffffff)},
        {"an odd name length", WithWord(good, kFirstName, 25)},
        {"a long name",
         State(1, {{2, {std::u16string(UserToolbarSet::kMaxNameLength + 1, u'n')}}})},
        {"cut short", good.substr(0, good.size() - 1)},
        {"bytes after the end", good + '\0'},
        {"empty", std::string()},
        {"too long", good + std::string(ToolbarPlacement::kMaxBytes, '\0')},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(UserToolbarSet::FitPlacement(c.bytes, kScreen)) << c.what;

    // Stored so, it is not read back (the log says so); nor is a value of another kind. Nor is
    // it stored.
    const std::string& huge = refused[4].bytes;
    Store(QStringLiteral("ToolbarState"),
          QByteArray(huge.data(), static_cast<qsizetype>(huge.size())));
    {
        CapturingLog log;
        EXPECT_EQ(UserToolbarSet::LoadPlacement(kScreen), "");
        EXPECT_EQ(log.CountContaining("stored placement is refused"), 1u);
    }
    Store(QStringLiteral("ToolbarState"), QString::fromStdString(good));
    EXPECT_EQ(UserToolbarSet::LoadPlacement(kScreen), "");
    ASSERT_TRUE(UserToolbarSet::SavePlacement(good, kScreen));
    EXPECT_EQ(UserToolbarSet::LoadPlacement(kScreen), good);
    // One that does not fit is not stored, and takes the stored one away: the file is saved.
    EXPECT_TRUE(UserToolbarSet::SavePlacement(huge, kScreen));
    EXPECT_EQ(UserToolbarSet::LoadPlacement(kScreen), "");
}

}  // namespace
