// The settings file at start: the largest file the program's own writers make passes the
// check; one beyond it is renamed aside with a log line and a message, and the program goes
// on with its defaults; one that cannot be renamed is left alone for the run. A save says
// whether it reached the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/ShellRegistry.h"
#include "app/shell/ToolbarPlacement.h"
#include "app/shell/UserToolbarSet.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SettingsFile.h"
#include "platform/runtime/MessageBox.h"
#include "testsupport/BlockedSettingsAside.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

class SettingsStart : public ::testing::Test {
protected:
    SettingsStart() { setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1); }

    // The user's file (ShellRegistry::FileName() names a stand-in while one lives).
    fs::path File() const { return temp.path() / "config" / "Quorvex" / "Info.ini"; }

    TempDir temp{"varnel_settings_start_"};
    CapturingLog log;
    plat::MessageBoxRecorder boxes;
};

std::string Joined(const QStringList& keys) {
    return keys.join(u'\n').toStdString();
}

// A text of that many units that costs QSettings' escapes the most: four bytes each.
QString Costly(qsizetype units) {
    return QChar(1) + QString(units - 1, QLatin1Char('a'));
}

// The program's saves keep its own keys with the values it writes, and take away every other
// key, so that whatever the file held, what the program writes is what its start takes: here
// every value the program keeps there at its largest (folders of 4096 bytes, ten toolbars of
// the longest names and the most commands of the longest ids, the placement of ten floating
// toolbars, the file dialogs' last folder, platform/ui/FileDialogs.h: "lastFolder", at most
// 4096 characters), then each of its keys at the longest value a save keeps, of the costliest
// characters.
TEST_F(SettingsStart, TheLargestFileTheProgramWritesPasses) {
    const QString profile = QString::fromWCharArray(UserToolbarSet::kProfileKey);
    {
        // Keys the program does not keep: one named as the toolbars' group (which must not
        // take the toolbars along), a deep group with a long key, and kinds it does not write.
        QSettings settings(QString::fromStdString(File().string()), QSettings::IniFormat);
        settings.setValue(profile, QStringLiteral("foreign"));
        settings.setValue(QStringLiteral("a/b/c/d/e/f/g/h/i/j/k/l/m/n/") + QString(200, u'k'), 1);
        settings.setValue(QStringLiteral("lastFolder"), QStringList{"/a", "/b"});
        settings.setValue(profile + QStringLiteral("/UserToolbar-10/Name"), QStringLiteral("x"));
    }
    const std::string folder = '/' + std::string(4094, 'f') + "/";
    ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kPath, folder));
    ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kBackup, folder));
    const std::string geometry = QByteArray(512, '\xff').toBase64().toStdString();
    ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kGeometry, geometry));
    std::vector<int> offered;
    for (int id = 999999; id > 999999 - 2 * int(UserToolbarSet::kMaxCommands); --id)
        offered.push_back(id);
    UserToolbarSet set(offered);
    ToolbarPlacement placement;
    for (int i = 0; i < UserToolbarSet::kMaxToolbars; ++i) {
        // Characters outside the basic plane, and the quotes and escapes of the INI format.
        std::wstring name = L"\"\\;=[" + std::to_wstring(i) + L"]";
        name.resize(UserToolbarSet::kMaxNameLength, L'\U00020000');
        ASSERT_EQ(set.Add(name), i);
        for (size_t c = 0; c < UserToolbarSet::kMaxCommands; ++c)
            ASSERT_TRUE(set.Insert(i, c, offered[c + static_cast<size_t>(i)]));
        ToolbarPlacement::Toolbar toolbar;
        toolbar.name = u"UserToolbar-" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        toolbar.SetFloatingRect({i, i, 1000 + i, 40 + i});
        placement.lines.push_back({i % 4, {toolbar}});
    }
    {
        QSettings settings(QString::fromStdString(File().string()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("lastFolder"), QString(4096, QChar(0x4E2D)));
    }
    ASSERT_TRUE(set.Save());
    ASSERT_TRUE(UserToolbarSet::SavePlacement(placement.Write(), {0, 0, 1920, 1080}));

    std::string text = ReadWholeFile(File());
    EXPECT_EQ(plat::SettingsTextFault(text), "");
    EXPECT_LT(text.size(), plat::kMaxSettingsBytes / 4) << "far within the bounds";
    QStringList keys = {QStringLiteral("backup"), QStringLiteral("geometry"),
                        QStringLiteral("lastFolder"), QStringLiteral("path"),
                        profile + QStringLiteral("/ToolbarState")};
    for (int i = 0; i < UserToolbarSet::kMaxToolbars; ++i)
        keys << profile + QStringLiteral("/UserToolbar-%1/Commands").arg(i)
             << profile + QStringLiteral("/UserToolbar-%1/Name").arg(i);
    keys.sort();
    {
        const QSettings settings(QString::fromStdString(File().string()), QSettings::IniFormat);
        EXPECT_EQ(Joined(settings.allKeys()), Joined(keys));
        EXPECT_EQ(settings.value(QStringLiteral("lastFolder")).toString(),
                  QString(4096, QChar(0x4E2D)));
    }
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), folder);
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kBackup), folder);
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kGeometry), geometry);
    UserToolbarSet loaded(offered);
    EXPECT_EQ(loaded.Load().loaded, UserToolbarSet::kMaxToolbars);
    EXPECT_EQ(loaded.Toolbars(), set.Toolbars());
    EXPECT_EQ(UserToolbarSet::LoadPlacement({0, 0, 1920, 1080}), placement.Write());
    EXPECT_FALSE(ShellRegistry::CheckAtStart());
    EXPECT_EQ(ReadWholeFile(File()), text);
    EXPECT_TRUE(boxes.Entries().empty());
    EXPECT_TRUE(log.Lines().empty());

    // Each key at the longest value a save keeps; one more unit, and a save drops it.
    {
        QSettings settings(QString::fromStdString(File().string()), QSettings::IniFormat);
        for (const QString& key : keys) {
            const qsizetype longest = key.endsWith(u"Name")       ? 64
                                      : key.endsWith(u"Commands") ? 447
                                                                  : 4096;
            if (key.endsWith(u"ToolbarState"))
                settings.setValue(key, Costly(8192).toLatin1());
            else
                settings.setValue(key, Costly(longest));
        }
        settings.setValue(QStringLiteral("lastFolder"), Costly(4097));
    }
    ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kPath, Costly(4096).toStdString()));
    text = ReadWholeFile(File());
    EXPECT_EQ(plat::SettingsTextFault(text), "");
    EXPECT_LT(text.size(), plat::kMaxSettingsBytes / 2) << "far within the bounds";
    const QSettings settings(QString::fromStdString(File().string()), QSettings::IniFormat);
    keys.removeOne(QStringLiteral("lastFolder"));
    EXPECT_EQ(Joined(settings.allKeys()), Joined(keys));
}

TEST_F(SettingsStart, AFileBeyondItIsSetAsideAndTheProgramStartsWithDefaults) {
    // No file: nothing to say.
    EXPECT_FALSE(ShellRegistry::CheckAtStart());
    EXPECT_TRUE(boxes.Entries().empty());

    // Keys under a long group, past what the program ever writes, besides the program's own.
    ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kPath, "/opt/varnel/"));
    UserToolbarSet set({1, 2});
    ASSERT_EQ(set.Add(L"常用"), 0);
    ASSERT_TRUE(set.Save());
    std::string hostile = ReadWholeFile(File()) + "[" + std::string(5000, 'g') + "]\n";
    for (int i = 0; i < 2000; ++i)
        hostile += 'k' + std::to_string(i) + "=1\n";
    WriteWholeFile(File(), hostile);

    EXPECT_FALSE(ShellRegistry::CheckAtStart());
    const fs::path kept = File().string() + ".damaged";
    EXPECT_EQ(ReadWholeFile(kept), hostile);
    EXPECT_FALSE(fs::exists(File()));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_NE(boxes.Entries()[0].text.find(kept.wstring()), std::wstring::npos);
    EXPECT_EQ(boxes.Entries()[0].type, plat::MB_OK | plat::MB_ICONWARNING);
    EXPECT_EQ(log.CountContaining("kept as " + kept.string()), 1u);
    // The defaults: nothing stored.
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), "");
    UserToolbarSet none({1, 2});
    EXPECT_EQ(none.Load().loaded, 0);

    // The next damaged file is kept beside the first.
    WriteWholeFile(File(), hostile + "x=1\n");
    EXPECT_FALSE(ShellRegistry::CheckAtStart());
    EXPECT_EQ(ReadWholeFile(kept), hostile);
    EXPECT_EQ(ReadWholeFile(File().string() + ".damaged-2"), hostile + "x=1\n");
    EXPECT_EQ(boxes.Entries().size(), 2u);
}

// Where it cannot be set aside (every name beside it taken, a folder the user may not write),
// reading it would cost without bound, and writing it would lose it: the run leaves it alone,
// keeps its settings in a stand-in of its own, which its end removes, and the user is told.
TEST_F(SettingsStart, AFileThatCannotBeSetAsideIsLeftAloneForTheRun) {
    const std::string hostile = "path=/mine/\n" + std::string(plat::kMaxSettingsBytes, '\n');
    const std::vector<BlockedAside> cases = WaysToBlockAside(File());
    size_t told = 0;
    for (const auto& c : cases) {
        if (c.needsUser && geteuid() == 0)
            continue;  // root writes anyway
        WriteWholeFile(File(), hostile);
        c.block();
        fs::path standIn;
        {
            const auto run = ShellRegistry::CheckAtStart();
            ASSERT_TRUE(run) << c.what;
            standIn = ShellRegistry::FileName();
            EXPECT_NE(standIn, File()) << c.what;
            EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), "") << "the defaults";
            EXPECT_TRUE(ShellRegistry::Write(ShellRegistry::kPath, "/run/"));
            EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), "/run/") << c.what;
            EXPECT_TRUE(fs::exists(standIn)) << c.what;
        }
        EXPECT_FALSE(fs::exists(standIn.parent_path())) << c.what;
        EXPECT_EQ(fs::path(ShellRegistry::FileName()), File());
        c.unblock();
        EXPECT_EQ(ReadWholeFile(File()), hostile) << c.what;
        ASSERT_EQ(boxes.Entries().size(), ++told) << c.what;
        const std::wstring text = boxes.Entries().back().text;
        EXPECT_NE(text.find(File().wstring()), std::wstring::npos) << c.what;
        EXPECT_NE(text.find(L"不保存"), std::wstring::npos) << c.what;
        // Why in the user's words: the file is the text's only Latin.
        std::wstring words = text;
        words.erase(words.find(File().wstring()), File().wstring().size());
        EXPECT_EQ(words.find_first_of(L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::wstring::npos)
            << c.what << ": " << words;
        EXPECT_EQ(boxes.Entries().back().type, plat::MB_OK | plat::MB_ICONWARNING);
        EXPECT_EQ(log.CountContaining("cannot be set aside"), told) << c.what;
    }

    // A file the user may not write in a folder the user may: it is renamed as any other.
    WriteWholeFile(File(), hostile);
    chmod(File().c_str(), 0444);
    EXPECT_FALSE(ShellRegistry::CheckAtStart());
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(ReadWholeFile(SettingsAsideName(File(), 1)), hostile);
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), "") << "the defaults";
    EXPECT_TRUE(ShellRegistry::Write(ShellRegistry::kPath, "/new/"));
}

// A save says whether it reached the file. A malformed line that QSettings found in reading
// kept the status at that fault, so a save that was written well formed counted as failed (and
// a failed one could not show); a file that cannot grow fails the save (the file size limit
// holds root back too).
TEST_F(SettingsStart, ASaveTellsWhetherItReachedTheFile) {
    const std::string malformed = "[General]\npath=/old/\n[unclosed\nkey=1\n";
    const std::string wellFormed = "[General]\npath=/old/\n";
    struct Case {
        const char* what;
        std::string text;
        rlim_t limit;
        bool saved;
    } cases[] = {
        {"a malformed line", malformed, RLIM_INFINITY, true},
        {"a malformed line, no room", malformed, 8, false},
        {"no room", wellFormed, 8, false},
    };
    for (const Case& c : cases) {
        WriteWholeFile(File(), c.text);
        const std::string found = UnderFileSizeLimit(c.limit, [&c]() -> std::string {
            const bool saved =
                ShellRegistry::Write(ShellRegistry::kPath, "/new/" + std::string(64, 'n'));
            return saved == c.saved ? "" : saved ? "saved" : "not saved";
        });
        EXPECT_EQ(found, "") << c.what;
        if (c.saved)
            EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), "/new/" + std::string(64, 'n'));
        else
            EXPECT_EQ(ReadWholeFile(File()), c.text) << c.what;
    }
}

}  // namespace
