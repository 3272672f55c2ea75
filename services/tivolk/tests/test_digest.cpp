/*
 * Tests the digest calls of TivolkProxy on memory and on files, and its random strings. The memory
 * tests compare with a table of fixed texts. The file tests write files with chosen modification
 * times and compare the results with the MD5 of the same bytes in memory, so a stale cached digest
 * or copy is noticed. The FileDigest fixture swaps the process-wide retry pause for a counter and
 * puts the old one back, which makes waits for missing files instant and countable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/crt_rand.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// One input with its three renderings: md5 for the Md5Hex calls, check for CheckDigest and key for
// KeyDigest.
struct DigestCase {
    std::string bytes;
    const char* md5;
    const char* check;
    const char* key;
};

// Includes the null byte and the values from 128 up, so a digest that stopped at a null or widened
// signed characters would differ.
std::string AllByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// Expected texts worked out apart from this code base (MD5 of RFC 1321, then the check and
// key renderings applied by hand).
const DigestCase kDigestCases[] = {
    {"abc", "900150983CD24FB0D6963F7D28E17F72", "4403087B4024AACE82A7497C4C7F1967",
     "B4E377744074ACC082A2497C4A8F1960"},
    {"", "D41D8CD98F00B204E9800998ECF8427E", "4E74E0686905F533CE9BB7563ED8008A",
     "8E34AD6469B5FE37CE90B7563508008E"},
    {std::string("a\0b", 3), "70350F6027BCE3713F6B76473084309B", "C45B05B7ABF8DBD2C747F62479FCDC98",
     "742B8FBCAB78D9D5C74FF6247B5CDC90"},
    {AllByteValues(), "E2C865DB4162BED963BFAA9EF6AC18F0", "A27D47E4CF10C3DE0E9670FAD74AACDB",
     "42EDB4EACF60C7D70E9170FAD37AACD4"},
};

TEST(Digest, RendersMd5CheckAndKeyDigests) {
    TivolkProxy proxy;
    for (const DigestCase& c : kDigestCases) {
        SCOPED_TRACE(c.md5);
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // The text takes 32 hex digits and a null, indexes 0 to 32. The extra byte at 33 is a
        // guard that shows a write past the end.
        char out[34];
        out[33] = '#';
        proxy.Md5HexBuf(data, c.bytes.size(), out);
        EXPECT_STREQ(out, c.md5);
        EXPECT_EQ(out[33], '#');  // 33 bytes written, no more
        EXPECT_EQ(proxy.Md5HexStr(c.bytes), c.md5);
        proxy.CheckDigest(data, c.bytes.size(), out);
        EXPECT_STREQ(out, c.check);
        EXPECT_EQ(proxy.KeyDigest(c.bytes), c.key);
    }
}

TEST(Digest, RandomStringHasAtLeastOneLowerCaseLetter) {
    TivolkProxy proxy;
    // Lengths below 1 are raised to 1, so the result is never empty.
    EXPECT_EQ(proxy.RandomString(0).size(), 1u);
    EXPECT_EQ(proxy.RandomString(-5).size(), 1u);
    crt_srand(11);
    const std::wstring text = proxy.RandomString(200);
    ASSERT_EQ(text.size(), 200u);
    for (wchar_t c : text) {
        EXPECT_TRUE(c >= L'a' && c <= L'z') << static_cast<int>(c);
    }
    // The same seed must give the same text, so RandomString has to draw its letters from the
    // crt_rand generator and from nothing else that varies.
    crt_srand(11);
    EXPECT_EQ(proxy.RandomString(200), text);
}

int g_pauses = 0;
void CountPause(unsigned ms) {
    // Checks the length of the wait as well as the count. The hook receives milliseconds and
    // returns without sleeping.
    EXPECT_EQ(ms, 50u);
    ++g_pauses;
}

class FileDigest : public ::testing::Test {
protected:
    void SetUp() override {
        g_pauses = 0;
        previous_ = tivolk::SetRetryPause(&CountPause);
    }
    void TearDown() override { tivolk::SetRetryPause(previous_); }

    // Writes the file and gives it the modification time `second` seconds after the epoch.
    std::wstring Write(const std::string& name, const std::string& bytes, time_t second) {
        const fs::path path = dir_ / name;
        WriteWholeFile(path, bytes);
        // Has to follow the write, which sets the modification time to the present.
        SetModified(path, second);
        return path.wstring();
    }

    // Digests the bytes in memory through a proxy of its own, so the expected value depends
    // neither on the file nor on anything the tested proxy has kept.
    static std::string Md5(const std::string& bytes) {
        TivolkProxy proxy;
        return proxy.Md5HexStr(bytes);
    }

    TempDir temp_{"digest-"};
    const fs::path& dir_ = temp_.path();
    tivolk::RetryPauseFn previous_ = nullptr;
};

TEST_F(FileDigest, MissingFileAfterSixChecks) {
    TivolkProxy proxy;
    const std::wstring path = (dir_ / "never").wstring();
    // The starting value -1 is none of the results tested here (0 done, 1 not opened, 2 missing, 3
    // not copied), so a status that was never written is noticed.
    int status = -1;
    EXPECT_EQ(proxy.Md5HexFileCached(path.c_str(), &status), "NO_THIS_FILE");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(g_pauses, 6);
    int size = -1;
    EXPECT_EQ(proxy.Md5HexFileCopy(path.c_str(), &status, &size, true), "NO_THIS_FILE");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(size, 0);
    // The counter runs on over both calls: six pauses for the first and six more for this one.
    EXPECT_EQ(g_pauses, 12);
}

TEST_F(FileDigest, RewrittenFileIsDigestedAgain) {
    TivolkProxy proxy;
    // Exactly two pieces of 64 KiB: the last read returns nothing.
    std::string first(2 * 65536, '\0');
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<char>(i * 31 + 7);
    }
    const std::wstring path = Write("data.bin", first, 1600000000);

    int status = -1;
    int size = -1;
    EXPECT_EQ(proxy.Md5HexFileCached(path.c_str(), &status), Md5(first));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(proxy.Md5HexFileCopy(path.c_str(), &status, &size, true), Md5(first));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(size, 2 * 65536);

    // Same size, another modification time.
    std::string second = first;
    // Index 70000 lies in the second 64 KiB piece, which starts at 65536, so the change is missed
    // if only the first piece is digested. The exclusive or with a nonzero value is sure to alter
    // the byte.
    second[70000] ^= 0x55;
    Write("data.bin", second, 1600000100);
    EXPECT_EQ(proxy.Md5HexFileCached(path.c_str(), &status), Md5(second));
    EXPECT_EQ(proxy.Md5HexFileCopy(path.c_str(), &status, &size, true), Md5(second));
    EXPECT_EQ(status, 0);

    // Another size, the same modification time.
    Write("data.bin", "abc", 1600000100);
    // The modification time is the one used just before, so the size alone has to reveal that the
    // file changed.
    EXPECT_EQ(proxy.Md5HexFileCached(path.c_str(), &status), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(proxy.Md5HexFileCopy(path.c_str(), &status, &size, false),
              "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(size, 3);
    EXPECT_EQ(g_pauses, 0);
}

TEST_F(FileDigest, UnreadablePathIsReportedNotDigested) {
    TivolkProxy proxy;
    const std::wstring folder = dir_.wstring();  // exists, but cannot be read as a file
    int status = -1;
    int size = -1;
    EXPECT_EQ(proxy.Md5HexFileCached(folder.c_str(), &status), "OPEN_FILE_FAILED");
    EXPECT_EQ(status, 1);
    // A pipe without a writer would hold a blocking open forever.
    const std::string pipe = (dir_ / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(proxy.Md5HexFileCached((dir_ / "pipe").wstring().c_str(), &status),
              "OPEN_FILE_FAILED");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(proxy.Md5HexFileCopy(folder.c_str(), &status, &size, false), "OPEN_FILE_FAILED");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(size, 0);
    // With the last argument true, the same folder fails at the copying step and reports 3. With
    // false, it fails at opening and reports 1. The size is set to 0 either way.
    EXPECT_EQ(proxy.Md5HexFileCopy(folder.c_str(), &status, &size, true), "COPY_FILE_FAILED");
    EXPECT_EQ(status, 3);
    EXPECT_EQ(size, 0);
}

}  // namespace
