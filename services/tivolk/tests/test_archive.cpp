/*
 * Tests the zip calls of TivolkProxy on real files in a temporary folder: ZipPath with
 * UnzipToFolder, and ArchivePack with ArchiveExtract. ListZip reads the proxy's archives back with
 * minizip, and MakeZip builds archives with hostile or damaged content for the proxy to unpack, so
 * neither direction is judged by the proxy's own counterpart alone. The fixture replaces the
 * process-wide retry pause with a counter for the length of a test, so failing calls do not sleep
 * and the number of pauses can be checked.
 */
#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string data;
    bool encrypted = false;
    uint32_t dosDateTime = 0;
};

// Entries of a zip by name, read with minizip itself (the data of plain entries only).
std::map<std::string, Entry> ListZip(const fs::path& zip) {
    std::map<std::string, Entry> entries;
    unzFile file = unzOpen64(zip.c_str());
    EXPECT_NE(file, nullptr);
    if (!file) {
        return entries;
    }
    for (int more = unzGoToFirstFile(file); more == UNZ_OK; more = unzGoToNextFile(file)) {
        unz_file_info64 info{};
        // minizip ends the name with a null only when it is shorter than the buffer, so entry
        // names listed here must stay below 512 bytes.
        char name[512];
        unzGetCurrentFileInfo64(file, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // Indexing by name makes the entry on first sight. A name stored twice in the archive
        // would land in the same Entry and have its data appended to the first.
        Entry& entry = entries[name];
        // Bit 0 of the zip format's general purpose flags marks an encrypted entry.
        entry.encrypted = (info.flag & 1) != 0;
        entry.dosDateTime = static_cast<uint32_t>(info.dosDate);
        if (entry.encrypted) {
            continue;
        }
        EXPECT_EQ(unzOpenCurrentFile(file), UNZ_OK) << name;
        char piece[4096];
        int got = 0;
        while ((got = unzReadCurrentFile(file, piece, sizeof piece)) > 0) {
            entry.data.append(piece, static_cast<size_t>(got));
        }
        // The loop ends on 0 at the end of the data and on a negative minizip error code, so this
        // check tells a complete read from a broken one.
        EXPECT_EQ(got, 0) << name;
        // Closing an entry that was read to its end is where minizip compares the CRC, so a
        // mismatch shows up here and not in the reads.
        EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK) << name;
    }
    unzClose(file);
    return entries;
}

// A zip whose entries are written as given, names unchecked; method 0 stores the bytes.
void MakeZip(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& entries,
             int method = Z_DEFLATED) {
    zipFile file = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT returns from MakeZip only. The calling test goes on, but is already marked
    // as failed.
    ASSERT_NE(file, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        info.dosDate = tivolk::ToDosDateTime(time(nullptr));
        // minizip writes the name exactly as passed, which is how "../evil.txt" gets into an
        // archive. With method 0 the data bytes appear verbatim in the file, and
        // DamagedEntryIsAFailure depends on that to find them.
        ASSERT_EQ(zipOpenNewFileInZip64(file, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        method, method ? Z_DEFAULT_COMPRESSION : 0, 0),
                  ZIP_OK);
        zipWriteInFileInZip(file, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(file);
    }
    ASSERT_EQ(zipClose(file, nullptr), ZIP_OK);
}

// 2021-06-15 10:00:01 local time.
time_t OddSecond() {
    struct tm local {};
    // struct tm counts years from 1900 and months from 0, so 121 and 5 mean June 2021.
    local.tm_year = 121;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    // DOS times have a step of two seconds. Second 1 is stored as 1 / 2 = 0 and comes back as
    // 10:00:00, so the tests expect OddSecond() - 1 after a round trip.
    local.tm_sec = 1;
    // -1 lets mktime work out whether daylight saving applies, so the clock time stays 10:00:01 in
    // any time zone.
    local.tm_isdst = -1;
    return mktime(&local);
}

// Shared by the tests of this file because the pause hook is a plain function pointer and cannot
// carry a fixture. SetUp sets it back to 0.
int g_pauses = 0;
void CountPause(unsigned) {
    ++g_pauses;
}

class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        g_pauses = 0;
        // The hook is process-wide, so the function it replaces is kept and TearDown puts it back.
        // Otherwise later tests in the same program would go on counting here instead of pausing.
        previous_ = tivolk::SetRetryPause(&CountPause);
    }
    void TearDown() override { tivolk::SetRetryPause(previous_); }

    static void Write(const fs::path& path, const std::string& data, time_t modified = 0) {
        WriteWholeFile(path, data);
        // A modified time of 0 means that the file keeps the time it got from being written.
        // SetModified has to come after the write, which would change the time again.
        if (modified) {
            SetModified(path, modified);
        }
    }

    // A folder "tree" with a file at an odd second, a file larger than one write piece and
    // an empty sub-folder.
    fs::path MakeTree() {
        const fs::path tree = dir_ / "src" / "tree";
        Write(tree / "a.txt", "three plus four", OddSecond());
        big_.resize(300000);
        for (size_t i = 0; i < big_.size(); ++i) {
            // Takes bits 13 to 20 of the product: index 0 gives 0 and index 1 gives 2654435761 >>
            // 13 = 324027, whose low byte is 187. The sequence repeats only after 2^21 bytes, well
            // beyond the 300000 used, so lost or misplaced pieces show up when the file is
            // compared with big_.
            big_[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        Write(tree / "sub" / "b.bin", big_);
        fs::create_directories(tree / "empty");
        return tree;
    }

    // dir_ is initialised from temp_, and members are built in the order of their declaration, so
    // temp_ has to stay in front of it.
    TempDir temp_{"archive-"};
    const fs::path& dir_ = temp_.path();
    std::string big_;
    tivolk::RetryPauseFn previous_ = nullptr;
    TivolkProxy proxy_;
};

// ZipPath keeps the packed folder's own name as the first part of the entry names, so unpacking
// into "out" recreates out/tree. ArchivePack differs here, see PackAndExtractRoundTrip.
TEST_F(Archive, ZipPathRoundTripKeepsFolderNameEmptyFoldersAndTimes) {
    const fs::path tree = MakeTree();
    const fs::path zip = dir_ / "tree.zip";
    ASSERT_TRUE(proxy_.ZipPath(tree.wstring().c_str(), zip.wstring().c_str(), nullptr));

    const auto entries = ListZip(zip);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) {
        names.push_back(name);
    }
    // The names come out of a std::map and are therefore sorted, whatever order the archive has.
    // Folders are entries of their own, marked by a trailing slash.
    EXPECT_EQ(names, (std::vector<std::string>{"tree/", "tree/a.txt", "tree/empty/", "tree/sub/",
                                               "tree/sub/b.bin"}));
    EXPECT_EQ(entries.at("tree/empty/").data, "");
    // Both sides are in packed DOS form, so the odd second is lost on both and the values can be
    // equal.
    EXPECT_EQ(entries.at("tree/a.txt").dosDateTime, tivolk::ToDosDateTime(OddSecond()));

    const fs::path out = dir_ / "out";
    ASSERT_TRUE(proxy_.UnzipToFolder(zip.wstring().c_str(), out.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(out / "tree" / "a.txt"), "three plus four");
    EXPECT_TRUE(ReadWholeFile(out / "tree" / "sub" / "b.bin") == big_);
    EXPECT_TRUE(fs::is_directory(out / "tree" / "empty"));
    EXPECT_EQ(ModifiedAt(out / "tree" / "a.txt"), OddSecond() - 1);  // seconds kept halved

    // A single file is stored under its own name.
    const fs::path one = dir_ / "one.zip";
    ASSERT_TRUE(proxy_.ZipPath((tree / "a.txt").wstring().c_str(), one.wstring().c_str(), ""));
    const auto single = ListZip(one);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single.begin()->first, "a.txt");
    // This also shows that the entry is not encrypted, since ListZip leaves the data of encrypted
    // entries empty.
    EXPECT_EQ(single.begin()->second.data, "three plus four");
}

TEST_F(Archive, PasswordRoundTrip) {
    const fs::path tree = MakeTree();
    const fs::path zip = dir_ / "secret.zip";
    ASSERT_TRUE(proxy_.ZipPath(tree.wstring().c_str(), zip.wstring().c_str(), "s3cret"));
    const auto entries = ListZip(zip);
    EXPECT_TRUE(entries.at("tree/a.txt").encrypted);
    EXPECT_TRUE(entries.at("tree/sub/b.bin").encrypted);
    // Folder entries carry no data and stay unencrypted even when a password is given.
    EXPECT_FALSE(entries.at("tree/sub/").encrypted);

    const fs::path wrong = dir_ / "wrong";
    EXPECT_FALSE(proxy_.UnzipToFolder(zip.wstring().c_str(), wrong.wstring().c_str(), "guess"));
    // A failed extraction must not leave a partly written or wrongly decrypted file behind.
    EXPECT_FALSE(fs::exists(wrong / "tree" / "sub" / "b.bin"));

    const fs::path right = dir_ / "right";
    ASSERT_TRUE(proxy_.UnzipToFolder(zip.wstring().c_str(), right.wstring().c_str(), "s3cret"));
    EXPECT_TRUE(ReadWholeFile(right / "tree" / "sub" / "b.bin") == big_);

    const fs::path extracted = dir_ / "extracted";
    // ArchiveExtract takes its password as wide text while UnzipToFolder takes narrow text. Both
    // must open the same archive.
    ASSERT_TRUE(
        proxy_.ArchiveExtract(zip.wstring().c_str(), extracted.wstring().c_str(), L"s3cret"));
    EXPECT_EQ(ReadWholeFile(extracted / "tree" / "a.txt"), "three plus four");
}

// Made by another zip program with the password "key": one deflated entry "sum.txt" whose
// sizes follow its data, so its header check byte comes from its time.
const char kForeignEncrypted[] =
    "\x50\x4b\x03\x04\x14\x00\x09\x00\x08\x00\xc4\x28\x64\x50\x8e\x4b\xcb\xb6\x2d\x00\x00\x00\x35"
    "\x00"
    "\x00\x00\x07\x00\x00\x00\x73\x75\x6d\x2e\x74\x78\x74\x88\x89\x8d\x1b\x3d\x11\xfc\xdd\xd6\xf0"
    "\x49"
    "\x82\x07\x81\xcb\x39\x9b\x2c\x81\x24\xb2\xa9\xb3\x86\x7b\xd9\xae\x3b\xcd\xda\x4c\x56\x06\xc2"
    "\x10"
    "\xcd\x27\xb0\x41\x20\x4c\xca\x18\x7d\x96\x50\x4b\x07\x08\x8e\x4b\xcb\xb6\x2d\x00\x00\x00\x35"
    "\x00"
    "\x00\x00\x50\x4b\x01\x02\x1e\x03\x14\x00\x09\x00\x08\x00\xc4\x28\x64\x50\x8e\x4b\xcb\xb6\x2d"
    "\x00"
    "\x00\x00\x35\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\xa4\x81\x00\x00\x00"
    "\x00"
    "\x73\x75\x6d\x2e\x74\x78\x74\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x35\x00\x00\x00"
    "\x62"
    "\x00\x00\x00\x00\x00";

TEST_F(Archive, ReadsEncryptionOfOtherZipPrograms) {
    const fs::path zip = dir_ / "foreign.zip";
    // The bytes contain nulls, so the length has to be given. The - 1 drops the null that ends the
    // string literal.
    Write(zip, std::string(kForeignEncrypted, sizeof kForeignEncrypted - 1));
    const fs::path wrong = dir_ / "wrong";
    // The wrong password differs from the right one in its last character only, so the whole
    // password has to count.
    EXPECT_FALSE(proxy_.UnzipToFolder(zip.wstring().c_str(), wrong.wstring().c_str(), "kex"));
    EXPECT_FALSE(fs::exists(wrong / "sum.txt"));
    EXPECT_FALSE(proxy_.UnzipToFolder(zip.wstring().c_str(), wrong.wstring().c_str(), nullptr));
    const fs::path right = dir_ / "right";
    ASSERT_TRUE(proxy_.UnzipToFolder(zip.wstring().c_str(), right.wstring().c_str(), "key"));
    EXPECT_EQ(ReadWholeFile(right / "sum.txt"),
              "seven plus five is twelve, seven plus five is twelve\n");
}

// A refused name makes the call return false, but entries with acceptable names are still written.
// The list covers parent steps at the start and in the middle of a name, a backslash as separator,
// an absolute path, and names that leave no file name at all.
TEST_F(Archive, NamesLeavingTheDestinationAreRefused) {
    const fs::path zip = dir_ / "evil.zip";
    const fs::path absolute = dir_ / "absolute.txt";
    MakeZip(zip, {{"ok.txt", "fine"},
                  {"../evil.txt", "x"},
                  {"sub/../../evil2.txt", "x"},
                  {"..\\evil3.txt", "x"},
                  {absolute.string(), "x"},
                  {"..", ""},
                  {".", ""},
                  {"", "x"}});
    const fs::path dest = dir_ / "dest";
    EXPECT_FALSE(proxy_.UnzipToFolder(zip.wstring().c_str(), dest.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(dest / "ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "evil2.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "evil3.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    // directory_iterator leaves out "." and "..", so a count of 1 means that ok.txt is alone.
    // Neither a "sub" folder from the refused path nor a file with a backslash in its name was
    // made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);

    const fs::path other = dir_ / "other";
    EXPECT_FALSE(proxy_.ArchiveExtract(zip.wstring().c_str(), other.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(other / "ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
}

// The archive lies in the destination folder and has an entry with its own name, so extracting
// that entry would overwrite the file being read. The entry is refused and the call returns false,
// yet ok.txt, which comes after it, is still extracted.
TEST_F(Archive, ArchiveBeingReadIsNeverWrittenOver) {
    const fs::path dest = dir_ / "dest";
    const fs::path zip = dest / "self.zip";
    fs::create_directories(dest);
    MakeZip(zip, {{"self.zip", "not a zip"}, {"ok.txt", "fine"}});
    const std::string bytes = ReadWholeFile(zip);
    EXPECT_FALSE(proxy_.UnzipToFolder(zip.wstring().c_str(), dest.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(zip), bytes);
    EXPECT_EQ(ReadWholeFile(dest / "ok.txt"), "fine");
    EXPECT_FALSE(proxy_.ArchiveExtract(zip.wstring().c_str(), dest.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(zip), bytes);
}

TEST_F(Archive, DamagedEntryIsAFailure) {
    const fs::path zip = dir_ / "damaged.zip";
    // Method 0 stores the text uncompressed, so it can be found and altered in the raw bytes of
    // the archive.
    MakeZip(zip, {{"good.txt", "seven minus two"}, {"bad.txt", "eight times one"}}, 0);
    std::string bytes = ReadWholeFile(zip);
    const size_t at = bytes.find("eight times one");
    ASSERT_NE(at, std::string::npos);
    // Changing one letter keeps all sizes and offsets valid. The archive still opens and lists
    // normally, and the stored CRC is what no longer fits the data.
    bytes[at] = 'E';
    WriteWholeFile(zip, bytes);

    const fs::path dest = dir_ / "dest";
    EXPECT_FALSE(proxy_.UnzipToFolder(zip.wstring().c_str(), dest.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(dest / "good.txt"), "seven minus two");
    // The output of the damaged entry must not remain, while good.txt, extracted before it, is
    // kept.
    EXPECT_FALSE(fs::exists(dest / "bad.txt"));
}

TEST_F(Archive, PackAndExtractRoundTrip) {
    const fs::path tree = MakeTree();
    const fs::path archive = dir_ / "pack.zip";
    ASSERT_TRUE(proxy_.ArchivePack(tree.wstring().c_str(), archive.wstring().c_str()));
    const auto entries = ListZip(archive);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) {
        names.push_back(name);
    }
    // ArchivePack stores names relative to the packed folder, without the leading "tree/" that
    // ZipPath writes.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty/", "sub/", "sub/b.bin"}));

    const fs::path out = dir_ / "out";
    ASSERT_TRUE(proxy_.ArchiveExtract(archive.wstring().c_str(), out.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(out / "a.txt"), "three plus four");
    EXPECT_TRUE(ReadWholeFile(out / "sub" / "b.bin") == big_);
    EXPECT_TRUE(fs::is_directory(out / "empty"));
    EXPECT_EQ(ModifiedAt(out / "a.txt"), OddSecond() - 1);
    // Paths that exist at the first look must not cost a retry pause.
    EXPECT_EQ(g_pauses, 0);

    // An archive written inside the folder it packs leaves itself out.
    const fs::path inside = tree / "self.zip";
    ASSERT_TRUE(proxy_.ArchivePack(tree.wstring().c_str(), inside.wstring().c_str()));
    EXPECT_EQ(ListZip(inside).count("self.zip"), 0u);
}

TEST_F(Archive, FailuresAreReported) {
    const fs::path missing = dir_ / "missing";
    const fs::path out = dir_ / "out";
    EXPECT_FALSE(proxy_.ArchiveExtract(missing.wstring().c_str(), out.wstring().c_str(), nullptr));
    // A missing source is looked for again with six pauses before the call gives up. The counter
    // is not reset between calls, so the next failure brings it to 12.
    EXPECT_EQ(g_pauses, 6);
    EXPECT_FALSE(proxy_.ArchivePack(missing.wstring().c_str(), (dir_ / "a.zip").wstring().c_str()));
    EXPECT_EQ(g_pauses, 12);
    EXPECT_FALSE(
        proxy_.ZipPath(missing.wstring().c_str(), (dir_ / "b.zip").wstring().c_str(), nullptr));
    EXPECT_FALSE(proxy_.ZipPath(L"", (dir_ / "b.zip").wstring().c_str(), nullptr));
    // Neither failed ZipPath call may leave an empty archive behind.
    EXPECT_FALSE(fs::exists(dir_ / "b.zip"));

    // The archive cannot be written where a folder stands.
    const fs::path tree = MakeTree();
    EXPECT_FALSE(proxy_.ArchivePack(tree.wstring().c_str(), tree.wstring().c_str()));
    EXPECT_FALSE(proxy_.ZipPath(tree.wstring().c_str(), tree.wstring().c_str(), nullptr));
    // Nor over the file it is to pack, which stays as it was.
    const fs::path file = tree / "a.txt";
    EXPECT_FALSE(proxy_.ZipPath(file.wstring().c_str(), file.wstring().c_str(), nullptr));
    EXPECT_EQ(ReadWholeFile(file), "three plus four");

    // Not a zip.
    Write(dir_ / "text.zip", "plain text");
    EXPECT_FALSE(proxy_.UnzipToFolder((dir_ / "text.zip").wstring().c_str(), out.wstring().c_str(),
                                      nullptr));
    EXPECT_FALSE(proxy_.ArchiveExtract((dir_ / "text.zip").wstring().c_str(), out.wstring().c_str(),
                                       nullptr));
}

}  // namespace
