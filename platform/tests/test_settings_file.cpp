// The check of the settings file at start: a text beyond what the program writes is refused
// before QSettings reads it, and a refused file is renamed aside, never replacing anything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <QString>
#include <QVariant>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/base/RegularFile.h"
#include "platform/base/SettingsFile.h"
#include "testsupport/DataStreamValues.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Outcome = plat::SettingsFileCheck::Outcome;

// count lines "<prefix><i>=1".
std::string Keys(size_t count, const std::string& prefix = "k") {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += prefix + std::to_string(i) + "=1\n";
    return text;
}

// count lines "[g<i>]".
std::string Groups(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "[g" + std::to_string(i) + "]\n";
    return text;
}

std::string WithLineEnd(std::string text, char end) {
    for (char& c : text)
        if (c == '\n')
            c = end;
    return text;
}

std::string Path(size_t parts, const std::string& separator) {
    std::string path = "a";
    for (size_t i = 1; i < parts; ++i)
        path += separator + "a";
    return path;
}

// The shapes of two files that once cost gigabytes and minutes at start, made small: one long
// group with many keys, and a deep group path with many keys.
std::string LongGroupManyKeys() {
    return "[" + std::string(5000, 'g') + "]\n" + Keys(1100);
}
std::string DeepGroupPath() {
    return "[" + Path(5000, "/") + "]\n" + Keys(1100);
}

TEST(SettingsFile, TextsBeyondWhatTheProgramWritesAreRefused) {
    const size_t name = plat::kMaxSettingsNameBytes;
    const size_t depth = plat::kMaxSettingsDepth;
    const std::string program =
        "[General]\npath=/opt/varnel/bin/\ngeometry=AdnQywADAAAAAAAA\n\n"
        "[Quorvex%U8F6F%U4EF6]\nToolbarState=@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\x1)\n"
        "UserToolbar-0\\Commands=32771 57664\nUserToolbar-0\\Name=\\x5e38\\x7528\n";
    const struct {
        const char* what;
        std::string text;
        bool fits;
    } cases[] = {
        {"nothing", "", true},
        {"what the program writes", program, true},
        {"blank lines and spaces", "\n\r\n  \t\n" + Keys(3), true},
        {"the most keys", Keys(plat::kMaxSettingsKeys), true},
        {"one key more", Keys(plat::kMaxSettingsKeys + 1), false},
        {"keys on lines ended by CR", WithLineEnd(Keys(plat::kMaxSettingsKeys + 1), '\r'), false},
        {"comment lines are no keys", Keys(plat::kMaxSettingsKeys + 1, ";c"), true},
        {"the most groups", Groups(plat::kMaxSettingsGroups), true},
        {"one group more", Groups(plat::kMaxSettingsGroups + 1), false},
        {"the longest names", "[" + std::string(name, 'g') + "]\n" + std::string(name, 'k') + "=1",
         true},
        {"a long group name", "[" + std::string(name + 1, 'g') + "]\nk=1", false},
        {"a long key", std::string(name + 1, 'k') + "=1", false},
        {"a group name quoted past its line", "[\"g\n" + std::string(name, 'g') + "\"]", false},
        {"a key quoted past its line", "\"k\n" + std::string(name, 'k') + "\"=1", false},
        {"a key whose line goes on", "k\\\n" + std::string(name, 'k') + "=1", false},
        {"a key quoting separators and '='", "\"a=" + Path(depth, "/") + "\"=1", false},
        {"a deep group path", "[" + Path(depth + 1, "/") + "]\n", false},
        {"the deepest key path", "[" + Path(depth / 2, "/") + "]\n" + Path(depth / 2, "\\") + "=1",
         true},
        {"one part deeper", "[" + Path(depth / 2, "/") + "]\n" + Path(depth / 2 + 1, "\\") + "=1",
         false},
        {"a deep path at the root", Path(depth + 1, "/") + "=1", false},
        {"escaped separators", "[" + Path(depth + 1, "%2F") + "]\n", false},
        {"the deep group left behind",
         "[" + Path(depth, "/") + "]\n[b]\n" + Path(depth - 1, "/") + "=1", true},
        {"too large", "k=" + std::string(plat::kMaxSettingsBytes, 'v'), false},
        {"one long group, many keys", LongGroupManyKeys(), false},
        {"a deep group path, many keys", DeepGroupPath(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::SettingsTextFault(c.text).empty(), c.fits) << c.what;
}

// Whether QSettings, reading the text, hands a value to Qt's data stream: it then holds what
// no text, list of texts or byte array is.
bool QtDecodesAsData(const std::string& text) {
    static int files = 0;
    const TempDir temp("varnel_settings_value_");
    const fs::path file = temp.path() / ("Info-" + std::to_string(++files) + ".ini");
    WriteWholeFile(file, text);
    const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    const auto plain = [](const QVariant& value) {
        const int type = value.typeId();
        return type == QMetaType::QString || type == QMetaType::QByteArray ||
               type == QMetaType::QStringList;
    };
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        if (value.typeId() == QMetaType::QVariantList) {
            for (const QVariant& item : value.toList())
                if (!plain(item))
                    return true;
        } else if (!plain(value)) {
            return true;
        }
    }
    return false;
}

// A value QSettings would hand to Qt's data stream is refused however it is spelt, read
// beside what QSettings itself makes of it; what the program writes is not.
TEST(SettingsFile, ValuesForQtsDataStreamAreRefused) {
    const std::string number = "\\0\\0\\0\\x2\\0\\0\\0\\x5";  // an int, 5
    const struct {
        const char* what;
        std::string value;
        bool decoded;  // by QSettings
        bool refused;
    } cases[] = {
        {"as Qt writes one", "@Variant(" + number + ")", true, true},
        {"a date", "@DateTime(" + number + ")", true, true},
        {"after spaces", " \t @Variant(" + number + ")", true, true},
        {"'@' escaped", "\\x40Variant(" + number + ")", true, true},
        {"'@' in an escape that wraps", "\\x10040Variant(" + number + ")", true, true},
        {"'@' in octal", "\\100Variant(" + number + ")", true, true},
        {"quotes within", "\"@Var\"iant(" + number + ")", true, true},
        {"an unknown escape within", "@Var\\qiant(" + number + ")", true, true},
        {"the line going on", "\\\n@Variant(" + number + ")", true, true},
        {"an item of a list", "a, @Variant(" + number + ")", true, true},
        {"a nested list", NestedListVariant(3), true, true},
        // What the program writes: a text beginning with '@', one with ',' (quoted), bytes, a
        // text holding a zero, texts of other characters before it.
        {"a text beginning with '@'", "@@Variant(" + number + ")", false, false},
        {"a quoted text", "\"a, @Variant(" + number + ")\"", false, false},
        {"bytes", "@ByteArray(\\0\\x1\\xff)", false, false},
        {"a text holding a zero", "@String(\\0x)", false, false},
        {"after a character", "x@Variant(" + number + ")", false, false},
        {"after Chinese", "\xE4\xB8\xAD@Variant(" + number + ")", false, false},
        {"after a comment's ';'", "1 ;@Variant(" + number + ")", false, false},
        // QSettings may keep a cut UTF-8 sequence for its next stretch: refused.
        {"a cut sequence before an escaped '@'", "\xE4\\x40Variant(" + number + ")", false, true},
    };
    for (const auto& c : cases) {
        const std::string text = "[g]\nk=" + c.value + "\n";
        EXPECT_EQ(!plat::SettingsTextFault(text).empty(), c.refused) << c.what;
        EXPECT_EQ(QtDecodesAsData(text), c.decoded) << c.what;
    }
    // Names are not decoded.
    EXPECT_EQ(plat::SettingsTextFault("[@Variant(x)]\n@Variant(x)=1\n"), "");
}

TEST(SettingsFile, ARefusedFileIsRenamedAsideNeverReplacingOne) {
    const TempDir temp("varnel_settings_file_");
    const fs::path file = temp.path() / "Info.ini";
    const std::string name = file.string();

    // None, then one within the bounds: nothing happens.
    EXPECT_EQ(plat::CheckSettingsFile(name).outcome, Outcome::kFine);
    EXPECT_FALSE(fs::exists(file));
    WriteWholeFile(file, Keys(5));
    EXPECT_EQ(plat::CheckSettingsFile(name).outcome, Outcome::kFine);
    EXPECT_EQ(ReadWholeFile(file), Keys(5));

    // Refused ones go aside whole, each under a free name.
    const std::string large(plat::kMaxSettingsBytes + 1, '\n');
    const std::string hostile[] = {large, LongGroupManyKeys(), DeepGroupPath()};
    const char* const kept[] = {"Info.ini.damaged", "Info.ini.damaged-2", "Info.ini.damaged-3"};
    for (size_t i = 0; i < 3; ++i) {
        WriteWholeFile(file, hostile[i]);
        const plat::SettingsFileCheck check = plat::CheckSettingsFile(name);
        EXPECT_EQ(check.outcome, Outcome::kSetAside) << i;
        EXPECT_FALSE(check.fault.empty());
        EXPECT_EQ(check.keptAs, (temp.path() / kept[i]).string());
        EXPECT_FALSE(fs::exists(file));
    }
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ReadWholeFile(temp.path() / kept[i]), hostile[i]) << i;

    // What is not a file is not read, and goes aside too (a pipe would hold QSettings' open).
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    plat::SettingsFileCheck check = plat::CheckSettingsFile(name);
    EXPECT_EQ(check.outcome, Outcome::kSetAside);
    EXPECT_EQ(check.fault, "not a file");
    EXPECT_TRUE(fs::is_fifo(temp.path() / "Info.ini.damaged-4"));
    fs::create_directory(file);
    EXPECT_EQ(plat::CheckSettingsFile(name).outcome, Outcome::kSetAside);
    EXPECT_TRUE(fs::is_directory(temp.path() / "Info.ini.damaged-5"));

    // A link to a refused file: the link goes aside, the file it names stays.
    const fs::path outside = temp.path() / "outside.ini";
    WriteWholeFile(outside, large);
    fs::create_symlink(outside, file);
    EXPECT_EQ(plat::CheckSettingsFile(name).outcome, Outcome::kSetAside);
    EXPECT_TRUE(fs::is_symlink(temp.path() / "Info.ini.damaged-6"));
    EXPECT_EQ(ReadWholeFile(outside), large);

    // Every name taken: it stays where it is, and the check says why.
    for (int i = 7; i <= plat::kMaxAsideNames; ++i)
        WriteWholeFile(temp.path() / ("Info.ini.damaged-" + std::to_string(i)), "kept");
    WriteWholeFile(file, large);
    check = plat::CheckSettingsFile(name);
    EXPECT_EQ(check.outcome, Outcome::kStuck);
    EXPECT_EQ(check.error, EEXIST);
    EXPECT_EQ(ReadWholeFile(file), large);
    EXPECT_EQ(ReadWholeFile(temp.path() / "Info.ini.damaged"), large);
    EXPECT_EQ(ReadWholeFile(temp.path() / "Info.ini.damaged-100"), "kept");
}

// The files kept under fuzz/regressions/settings_file/ are refused: besides the two above, a
// toolbar placement of a list nested 25,000 deep (Qt's reading overflows the stack) and a
// region claiming 2^31 - 1 rectangles (Qt's reading takes minutes).
TEST(SettingsFile, KeptInputsAreRefused) {
    ExpectKeptInput("settings_file", "long-group-many-keys.ini", LongGroupManyKeys());
    ExpectKeptInput("settings_file", "deep-group-path.ini", DeepGroupPath());
    ExpectKeptInput("settings_file", "nested-list-placement.ini",
                    "[Quorvex%U8F6F%U4EF6]\nToolbarState=" + NestedListVariant(25000) + "\n");
    ExpectKeptInput("settings_file", "region-of-many-rectangles.ini",
                    "[General]\nregion=" + RegionVariant(0x7fffffff) + "\n");
    const auto kept = KeptInputs("settings_file");
    EXPECT_EQ(kept.size(), 4u);
    for (const auto& [name, text] : kept)
        EXPECT_FALSE(plat::SettingsTextFault(text).empty()) << name;
}

}  // namespace
