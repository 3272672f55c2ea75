// The table "global": row bytes, refusals, hostile rows and failed writes.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <iterator>
#include <set>

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "services/tablestore/WriteFailureText.h"
#include "services/tablestore/db_global.h"
#include "testsupport/FolderBus.h"
#include "testsupport/GlobalTableTest.h"
#include "testsupport/StubTivolk.h"

namespace {

using GlobalTable = GlobalTableTest<FolderBus>;

std::string Encipher(const std::string& value) {
    Blowfish key;
    EXPECT_TRUE(key.SetKey(kGlobalTableKey));
    std::string bytes = BlowfishPad(value);
    key.Encrypt(static_cast<int>(bytes.size()),
                reinterpret_cast<const unsigned char*>(bytes.data()),
                reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(GlobalTable, StoresTheValueEncipheredWithItsDigestInTheUsersDataFolder) {
    EXPECT_EQ(db_global::Connection(), "SQLITE:" + (temp.path() / "Varnel" / "data.db").string());
    struct Case {
        std::string name;
        std::string value;
        size_t stored;
    };
    const Case cases[] = {
        {"EXACT", "0123456789ABCDEF", 16},  // whole blocks: no padding
        {"PADDED", "0123456789", 16},       // zero bytes up to the next block
        {"SHORTEST", "12345678", 8},
        {std::string(64, 'n'), "\xE6\x95\xB0\xE5\xAD\xA6 text", 16},  // longest name, UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db_global::SaveGlobalData(c.name, c.value));
        const auto row = GetRow(c.name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value.size(), c.stored);
        EXPECT_EQ(row->value, Encipher(c.value));
        EXPECT_EQ(row->crc, RecordingTivolk::DigestOf(row->value));
        EXPECT_EQ(db_global::ReadGlobalData(c.name), c.value);
    }
    EXPECT_TRUE(bus.Diagnostics().empty());
}

TEST_F(GlobalTable, RefusesBadNamesAndShortValuesWritingNothing) {
    struct Case {
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        {"", "12345678"},
        {std::string(65, 'n'), "12345678"},
        {"NAME", "1234567"},
    };
    for (const Case& c : cases) {
        plat::WriteFailure failure = plat::WriteFailure::kNone;
        EXPECT_FALSE(db_global::SaveGlobalData(c.name, c.value, &failure)) << c.name.size();
        EXPECT_EQ(failure, plat::WriteFailure::kRefused) << c.name.size();
    }
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(GlobalTable, ASavedValueReplacesTheOldOneAndReadsBack) {
    ASSERT_TRUE(db_global::SaveGlobalData("KEY", "first value"));
    ASSERT_TRUE(db_global::SaveGlobalData("KEY", "second value"));
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(db_global::ReadGlobalData("KEY"), "second value");
    EXPECT_EQ(db_global::ReadGlobalData("OTHER"), "");
    // A value holding a zero byte reads back up to it.
    ASSERT_TRUE(db_global::SaveGlobalData("ZERO", std::string("abc\0defgh", 9)));
    EXPECT_EQ(db_global::ReadGlobalData("ZERO"), "abc");
}

// Rows are outside input: a row that fails a check reads as missing, with a diagnostic.
TEST_F(GlobalTable, RowsFailingTheirChecksReadAsMissing) {
    const std::string good = Encipher("a good value");
    const std::string cut = good.substr(0, 12);
    struct Case {
        const char* name;
        std::string value;
        std::string crc;
    };
    const Case cases[] = {
        {"CUT", cut, RecordingTivolk::DigestOf(cut)},  // not a whole number of blocks
        {"MISMATCH", good, RecordingTivolk::DigestOf("other")},
        {"LOWER", good, Lower(RecordingTivolk::DigestOf(good))},  // same length, other case
        {"LONGCRC", good, RecordingTivolk::DigestOf(good) + "0"},
        {"EMPTY", "", RecordingTivolk::DigestOf("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutRow(c.name, c.value, c.crc);
        bus.ClearDiagnostics();
        EXPECT_EQ(db_global::ReadGlobalData(c.name), "");
        EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::db_global::ReadGlobalData:"), 1u);
        // The row is there all the same.
        std::string value = "x";
        bool found = false;
        EXPECT_TRUE(db_global::TryReadGlobalData(c.name, &value, &found));
        EXPECT_EQ(value, "");
        EXPECT_TRUE(found);
    }
    PutRow("GOOD", good, RecordingTivolk::DigestOf(good));
    EXPECT_EQ(db_global::ReadGlobalData("GOOD"), "a good value");
    bool found = true;
    std::string value;
    EXPECT_TRUE(db_global::TryReadGlobalData("NONE", &value, &found));
    EXPECT_FALSE(found);
}

TEST_F(GlobalTable, AFailedWriteIsReportedAndKeepsTheOldRow) {
    plat::WriteFailure failure = plat::WriteFailure::kOther;
    ASSERT_TRUE(db_global::SaveGlobalData("KEY", "old value", &failure));
    EXPECT_EQ(failure, plat::WriteFailure::kNone);
    BlockWrites();
    EXPECT_FALSE(db_global::SaveGlobalData("KEY", "new value", &failure));
    EXPECT_EQ(failure, plat::WriteFailure::kRefused);
    EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::db_global::SaveGlobalData:"), 1u);
    EXPECT_EQ(db_global::ReadGlobalData("KEY"), "old value");
}

// Every kind of a write that did not happen.
constexpr plat::WriteFailure kFailures[] = {
    plat::WriteFailure::kDiskFull, plat::WriteFailure::kNotWritable, plat::WriteFailure::kLocked,
    plat::WriteFailure::kIoError,  plat::WriteFailure::kDamaged,     plat::WriteFailure::kRefused,
    plat::WriteFailure::kOther};

// What the user reads of a write that did not happen: words of its own for each kind, and the
// data folder named where it may not be written.
TEST_F(GlobalTable, EachFailedWriteHasItsWordsAndTheFolderIsNamed) {
    using plat::WriteFailure;
    std::set<std::wstring> texts;
    for (WriteFailure kind : kFailures)
        texts.insert(WriteFailureText(kind));
    EXPECT_EQ(texts.size(), std::size(kFailures));
    const std::wstring folder = home.Dir().wstring() + L"/";
    EXPECT_EQ(db_global::Folder(), home.Dir().string() + "/");
    EXPECT_NE(WriteFailureText(WriteFailure::kNotWritable).find(folder), std::wstring::npos);
    EXPECT_EQ(NotStoredText(L"规则没有保存", WriteFailure::kDiskFull),
              L"规则没有保存，磁盘空间已满，请腾出空间后再试。");
}

// The reason alone, for a text that names its place itself: words of its own for each kind,
// Chinese, naming neither the data folder nor data.db; an errno reaches the same words through
// its kind.
TEST_F(GlobalTable, EachReasonHasItsWordsAndNamesNoPlace) {
    using plat::WriteFailure;
    std::set<std::wstring> texts;
    for (WriteFailure kind : kFailures) {
        const std::wstring reason = WriteFailureReason(kind);
        texts.insert(reason);
        EXPECT_EQ(reason.find_first_of(L"/.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::wstring::npos)
            << reason;
    }
    EXPECT_EQ(texts.size(), std::size(kFailures));
    const std::pair<int, WriteFailure> errors[] = {{ENOSPC, WriteFailure::kDiskFull},
                                                   {EACCES, WriteFailure::kNotWritable},
                                                   {EROFS, WriteFailure::kNotWritable},
                                                   {EIO, WriteFailure::kIoError},
                                                   {ENOENT, WriteFailure::kOther}};
    for (const auto& [error, kind] : errors)
        EXPECT_EQ(ErrnoReasonText(error), WriteFailureReason(kind)) << error;
}

TEST_F(GlobalTable, AFileThatIsNotADatabaseFailsEveryCallAndIsLeftAlone) {
    const std::string junk(4096, 'j');
    WriteWholeFile(DbFile(), junk);
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    EXPECT_FALSE(db_global::SaveGlobalData("KEY", "some value", &failure));
    EXPECT_EQ(failure, plat::WriteFailure::kDamaged);
    EXPECT_EQ(db_global::ReadGlobalData("KEY"), "");
    EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::db_global::SaveGlobalData:"), 1u);
    EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::db_global::ReadGlobalData:"), 1u);
    std::string value;
    bool found = true;
    EXPECT_FALSE(db_global::TryReadGlobalData("KEY", &value, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadWholeFile(DbFile()), junk);
}

// Without a check digest nothing is written, and nothing is read as valid.
TEST_F(GlobalTable, NoServiceLibraryMeansNoValue) {
    ASSERT_TRUE(db_global::SaveGlobalData("KEY", "some value"));
    StubTivolk none;
    SetTivolkPtr(&none);
    EXPECT_FALSE(db_global::SaveGlobalData("KEY", "other value"));
    EXPECT_EQ(db_global::ReadGlobalData("KEY"), "");
    SetTivolkPtr(&bus);
    EXPECT_EQ(db_global::ReadGlobalData("KEY"), "some value");
}

}  // namespace
