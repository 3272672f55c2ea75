/*
 * Checks that files enciphered into side files through the proxy come back unchanged, and that bad
 * input is refused. Tests on the fixture share one pattern inside a temporary folder: write a
 * plain file, call BfEncryptFile, inspect header and content on disk, then call BfDecryptFile. The
 * path passed by pointer works both ways: left empty, the call chooses a name and returns it;
 * filled in, it names the target. Expected content comes from a separate Blowfish object, so the
 * store is not measured against itself. The format tests need no store.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "platform/base/Utf8Codec.h"
#include "services/tivolk/BfStore.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using tivolk::kSideHeaderSize;
using tivolk::SideHeader;

namespace {

using Bytes = std::vector<unsigned char>;

// The C++ standard fixes the output of mt19937, so the same size and seed give the same bytes
// everywhere. A test can therefore call this again instead of keeping a copy, as the one for
// shrinking sources does with seed 12.
Bytes Pattern(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes data(size);
    for (auto& b : data)
        b = static_cast<unsigned char>(gen());
    return data;
}

std::wstring W(const fs::path& path) {
    return Utf8ToWide(path.string());
}

// The plain bytes filled to whole blocks and enciphered with a cipher keyed independently.
Bytes Expected(const Bytes& plain, const char* key) {
    Bytes padded(plain);
    padded.resize(BlowfishPaddedLength(plain.size()), 0);
    Blowfish cipher;
    EXPECT_TRUE(cipher.SetKey(key));
    cipher.Encrypt(static_cast<int>(padded.size()), padded.data(), padded.data());
    return padded;
}

// Copies without looking at the length, so side must hold at least kSideHeaderSize bytes. The
// callers compare the length first or pass a file that BfEncryptFile has just made.
SideHeader HeaderOf(const Bytes& side) {
    unsigned char raw[kSideHeaderSize];
    std::memcpy(raw, side.data(), kSideHeaderSize);
    return tivolk::DecodeSideHeader(raw);
}

// The content is filler, not enciphered data, and contentLength is not tied to header.size. That
// lets a test build a file whose header contradicts its length.
Bytes SideFileBytes(const SideHeader& header, std::size_t contentLength) {
    unsigned char raw[kSideHeaderSize];
    tivolk::EncodeSideHeader(header, raw);
    Bytes side(raw, raw + kSideHeaderSize);
    side.resize(kSideHeaderSize + contentLength, 0x5A);
    return side;
}

class SideFileTest : public ::testing::Test {
protected:
    // If the assertion fails, gtest skips the test body but still runs TearDown, which then passes
    // a null handle; BfStoreDestroy ignores that.
    void SetUp() override {
        handle_ = proxy_.BfStoreCreate();
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override { proxy_.BfStoreDestroy(handle_); }
    void Options(int workers, std::uint32_t chunkSize = 65536) {
        tivolk::SideRunOptions options;
        options.workers = workers;
        options.chunkSize = chunkSize;
        tivolk::StoreOf(handle_)->SetRunOptions(options);
    }

    TivolkProxy proxy_;
    BfStoreHandle* handle_ = nullptr;
    TempDir temp_{"sidefile-"};
    // Bound to the path inside temp_, so temp_ has to be declared before it.
    const fs::path& dir_ = temp_.path();
};

}  // namespace

TEST_F(SideFileTest, RoundTripsAtEverySizeAndWorkerCount) {
    struct Case {
        std::size_t size;
        int workers;
    };
    // 300,001 bytes are five chunks of 64 KiB, the last one partial and not a whole block.
    const Case cases[] = {{0, 1}, {17, 1}, {300001, 1}, {300001, 2}, {300001, 3}, {300001, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.workers << " workers");
        Options(c.workers);
        // The seed differs from case to case (1, 18, 300002 to 300005), so data left over from an
        // earlier round under the same names cannot pass for the result of this one.
        const Bytes plain = Pattern(c.size, static_cast<unsigned>(c.size + c.workers));
        const fs::path plainPath = dir_ / "data.bin";
        WriteWholeFile(plainPath, plain);

        std::wstring side;
        ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(plainPath).c_str(), &side));
        EXPECT_EQ(side, W(dir_ / "data.bf"));
        const Bytes sideBytes = ReadWholeFile<Bytes>(dir_ / "data.bf");
        ASSERT_EQ(sideBytes.size(), kSideHeaderSize + BlowfishPaddedLength(c.size));
        EXPECT_EQ(HeaderOf(sideBytes).size, c.size);
        // Expected knows nothing of workers or chunks, so the content must be the same for one to
        // four workers, with no trace of the chunk borders.
        EXPECT_EQ(Bytes(sideBytes.begin() + kSideHeaderSize, sideBytes.end()),
                  Expected(plain, kServiceFrameKey));

        std::wstring restored = W(dir_ / "restored.bin");
        ASSERT_TRUE(proxy_.BfDecryptFile(handle_, side.c_str(), &restored));
        EXPECT_EQ(ReadWholeFile<Bytes>(dir_ / "restored.bin"), plain);
    }
}

TEST_F(SideFileTest, HeaderKeepsNameSizeAndTimesAndRestoresThem) {
    const fs::path plainPath = dir_ / "Bericht \u00FC.TXT";
    const Bytes plain = Pattern(1000, 7);
    WriteWholeFile(plainPath, plain);
    // 2021-03-04 05:06:07.1234567 and 2020-01-02 03:04:05.7654321 UTC.
    const struct timespec times[2] = {{1614834367, 123456700}, {1577934245, 765432100}};
    // The access time comes first, then the modification time. The call has to follow the write,
    // which would set a new modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, plainPath.c_str(), times, 0), 0);

    std::wstring side = W(dir_ / "out.bf");
    ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(plainPath).c_str(), &side));
    const Bytes sideBytes = ReadWholeFile<Bytes>(dir_ / "out.bf");
    ASSERT_EQ(sideBytes.size(), kSideHeaderSize + 1000);
    // The fields at their offsets: times at 0, 8 and 16, the size at 24 (all little-endian),
    // the name at 32, zero bytes up to the content.
    auto le64 = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | sideBytes[at + i];
        return v;
    };
    // These are 100-nanosecond ticks since 1601. For the access time: 1614834367 + 11644473600 =
    // 13259307967 seconds, times 10,000,000, plus 1234567 ticks from the 123456700 nanoseconds.
    EXPECT_EQ(le64(8), 132593079671234567u);
    EXPECT_EQ(le64(16), 132224078457654321u);
    EXPECT_EQ(le64(24), 1000u);
    const std::string storedName = "Bericht \xC3\xBC.TXT";
    EXPECT_EQ(std::string(sideBytes.begin() + 32, sideBytes.begin() + 32 + storedName.size()),
              storedName);
    EXPECT_TRUE(std::all_of(sideBytes.begin() + 32 + storedName.size(),
                            sideBytes.begin() + kSideHeaderSize,
                            [](unsigned char b) { return b == 0; }));

    const SideHeader header = HeaderOf(sideBytes);
    EXPECT_EQ(header.name, "Bericht \xC3\xBC.TXT");
    EXPECT_EQ(header.size, 1000u);
    EXPECT_EQ(header.access, 132593079671234567u);
    EXPECT_EQ(header.write, 132224078457654321u);
    // utimensat cannot set a creation time, so the exact value is not known here and the test asks
    // merely for a nonzero one.
    EXPECT_NE(header.creation, 0u);

    // Without a plain path the file comes back under its stored name beside the side file.
    fs::remove(plainPath);
    std::wstring restored;
    ASSERT_TRUE(proxy_.BfDecryptFile(handle_, side.c_str(), &restored));
    EXPECT_EQ(restored, W(plainPath));
    struct stat st;  // before reading the file, which may move its access time
    ASSERT_EQ(::stat(plainPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(st.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(ReadWholeFile<Bytes>(plainPath), plain);
}

TEST(SideFileFormat, FileTimesConvertBothWays) {
    // Unix time zero is 11644473600 seconds after 1601, times 10,000,000 ticks. The next check is
    // one second before 1601, which has no unsigned value and gives 0 instead of wrapping round.
    EXPECT_EQ(tivolk::UnixToFileTime(0, 0), 116444736000000000u);
    EXPECT_EQ(tivolk::UnixToFileTime(-11644473601, 0), 0u);  // before 1601
    std::int64_t s, ns;
    // For a time before 1970 the seconds round down and the nanoseconds stay positive: -5 s and
    // 300 ns must not come back as -4 s with a negative rest.
    tivolk::FileTimeToUnix(tivolk::UnixToFileTime(-5, 300), &s, &ns);
    EXPECT_EQ(s, -5);
    EXPECT_EQ(ns, 300);
}

TEST(SideFileFormat, LongNamesAreCutAtCharacterBoundaries) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    // With "a" in front, this character ends at byte 4. Limits of 2 and 3 bytes both leave just
    // "a", and 4 is the first that holds the two.
    const std::string hei = "\xE5\x98\xBF";  // U+563F in UTF-8
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"a" + hei, 2, "a"},
        {"a" + hei, 3, "a"},
        {"a" + hei, 4, "a" + hei},
        {"\xF0\x9F\x98\x80x", 3, ""},
        {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tivolk::CutUtf8(c.text, c.max), c.expected) << c.max;

    // 100 three-byte characters: the 260-byte field holds 86 whole ones.
    SideHeader header;
    // 86 characters take 258 bytes, and an 87th would need 261.
    for (int i = 0; i < 100; ++i)
        header.name += hei;
    unsigned char raw[kSideHeaderSize];
    tivolk::EncodeSideHeader(header, raw);
    const std::string stored = tivolk::DecodeSideHeader(raw).name;
    EXPECT_EQ(stored.size(), 258u);
    EXPECT_EQ(WideToUtf8(Utf8ToWide(stored)), stored);
}

// The mapping looks at the files, not just at the strings: a plain file gets a side name, a side
// file yields the name in its header, and a missing file fails.
TEST_F(SideFileTest, MapNameFollowsTheNameRules) {
    fs::create_directory(dir_ / "Data");
    WriteWholeFile(dir_ / "Data/Report.DOCX", Pattern(10, 1));
    WriteWholeFile(dir_ / "Data/noext", Pattern(10, 2));
    WriteWholeFile(dir_ / "Data/archive.tar.gz", Pattern(10, 3));
    WriteWholeFile(dir_ / "Data/orig.txt", Pattern(10, 4));
    std::wstring side = W(dir_ / "Data/Keep.BF");
    ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(dir_ / "Data/orig.txt").c_str(), &side));
    WriteWholeFile(dir_ / "Data/broken.bf", Pattern(10, 5));

    struct Case {
        const char* path;
        bool ok;
        const char* expected;  // relative to the test folder
    };
    const Case cases[] = {
        {"Data/Report.DOCX", true, "Data/report.bf"},  // only the file name is lowered
        {"Data/noext", true, "Data/noext.bf"},
        {"Data/archive.tar.gz", true, "Data/archive.tar.bf"},
        {"Data/Keep.BF", true, "Data/orig.txt"},  // a side file maps to its stored name
        {"Data/broken.bf", false, ""},            // header does not fit the file
        {"Data/missing.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Filled beforehand, so that the comparison below proves a refused call empties the string
        // instead of leaving the old name.
        std::wstring name = L"stale";
        EXPECT_EQ(proxy_.BfMapName(W(dir_ / c.path).c_str(), &name, false), c.ok);
        EXPECT_EQ(name, c.ok ? W(dir_ / c.expected) : std::wstring());
    }

    std::wstring fresh;
    // With the last argument true the old stem is dropped as well: the folder keeps its spelling,
    // and the name is 24 letters from a to z plus .bf, 27 characters.
    ASSERT_TRUE(proxy_.BfMapName(W(dir_ / "Data/Report.DOCX").c_str(), &fresh, true));
    const std::string freshUtf8 = WideToUtf8(fresh);
    EXPECT_EQ(freshUtf8.substr(0, (dir_ / "Data/").string().size()), (dir_ / "Data/").string());
    const std::string freshName = fs::path(freshUtf8).filename().string();
    ASSERT_EQ(freshName.size(), 27u) << freshUtf8;
    EXPECT_EQ(freshName.substr(24), ".bf");
    EXPECT_TRUE(std::all_of(freshName.begin(), freshName.begin() + 24, [](char c) {
        return c >= 'a' && c <= 'z';
    })) << freshUtf8;
    EXPECT_FALSE(fs::exists(freshUtf8));
}

TEST_F(SideFileTest, DamagedOrHostileSideFilesAreRefused) {
    // A size of 100 bytes fills 13 blocks, 104 bytes. The cases about names use that sound length,
    // so nothing but the name can cause their refusal.
    SideHeader good;
    good.name = "plain.txt";
    good.size = 100;
    struct Case {
        const char* what;
        std::string name;
        // Length of the whole file, header included. With a size of 100 the content may run from
        // 100 to 108 bytes, so 99 and 109 sit just outside.
        std::size_t fileLength;
    };
    const Case cases[] = {
        {"truncated header", "plain.txt", 200},
        {"content short of the size", "plain.txt", kSideHeaderSize + 99},
        {"content longer than size + 8", "plain.txt", kSideHeaderSize + 109},
        {"parent folder", "..", kSideHeaderSize + 104},
        {"current folder", ".", kSideHeaderSize + 104},
        {"empty name", "", kSideHeaderSize + 104},
        {"climbs out", "../escaped.txt", kSideHeaderSize + 104},
        {"absolute", "/tmp/escaped.txt", kSideHeaderSize + 104},
        {"sub folder", "sub/escaped.txt", kSideHeaderSize + 104},
        {"backslash", "..\\escaped.txt", kSideHeaderSize + 104},
    };
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "in/sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SideHeader header = good;
        header.name = c.name;
        Bytes side = SideFileBytes(header, 104);
        side.resize(c.fileLength, 0);
        const fs::path sidePath = dir_ / "in/hostile.bf";
        WriteWholeFile(sidePath, side);

        std::wstring plain;
        EXPECT_FALSE(proxy_.BfDecryptFile(handle_, W(sidePath).c_str(), &plain));
        std::wstring mapped;
        EXPECT_FALSE(proxy_.BfMapName(W(sidePath).c_str(), &mapped, false));
        EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
        EXPECT_FALSE(fs::exists(dir_ / "in/sub/escaped.txt"));
        // Counts entries, so a partial or temporary output left in the folder fails the test too.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "in"), {}), 2);  // side file, sub
    }
    // Pipes are refused at once rather than waited on, as side files and as plain files.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.bf").c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer. None comes here, so a call that
    // waited would hang the test.
    std::wstring none;
    EXPECT_FALSE(proxy_.BfDecryptFile(handle_, W(dir_ / "pipe.bf").c_str(), &none));
    EXPECT_FALSE(proxy_.BfMapName(W(dir_ / "pipe.bf").c_str(), &none, false));
    none = W(dir_ / "piped.bf");
    EXPECT_FALSE(proxy_.BfEncryptFile(handle_, W(dir_ / "pipe.bf").c_str(), &none));

    // The same layouts with a sound name are accepted at the limits of their length.
    for (std::size_t content : {100u, 108u}) {
        // 100 is not a multiple of 8, yet content exactly as long as the size passes. Both runs
        // give 100 bytes, the second over the plain.txt of the first.
        WriteWholeFile(dir_ / "in/ok.bf", SideFileBytes(good, content));
        std::wstring plain;
        EXPECT_TRUE(proxy_.BfDecryptFile(handle_, W(dir_ / "in/ok.bf").c_str(), &plain));
        EXPECT_EQ(fs::file_size(dir_ / "in/plain.txt"), 100u);
    }
}

TEST_F(SideFileTest, NeverWritesOverItsOwnSource) {
    const Bytes plain = Pattern(64, 9);
    WriteWholeFile(dir_ / "self.bin", plain);
    std::wstring side = W(dir_ / "self.bin");
    EXPECT_FALSE(proxy_.BfEncryptFile(handle_, side.c_str(), &side));
    EXPECT_EQ(ReadWholeFile<Bytes>(dir_ / "self.bin"), plain);

    // A side file whose stored name is its own name.
    std::wstring made = W(dir_ / "x.bf");
    ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(dir_ / "self.bin").c_str(), &made));
    fs::rename(dir_ / "x.bf", dir_ / "self.bin.bf");
    Bytes sideBytes = ReadWholeFile<Bytes>(dir_ / "self.bin.bf");
    SideHeader header = HeaderOf(sideBytes);
    // The stored name was self.bin, and the content stays as it is. With no target given below,
    // decryption arrives at the very file it reads.
    header.name = "self.bin.bf";
    unsigned char raw[kSideHeaderSize];
    tivolk::EncodeSideHeader(header, raw);
    std::memcpy(sideBytes.data(), raw, kSideHeaderSize);
    WriteWholeFile(dir_ / "self.bin.bf", sideBytes);
    std::wstring restored;
    EXPECT_FALSE(proxy_.BfDecryptFile(handle_, W(dir_ / "self.bin.bf").c_str(), &restored));
    EXPECT_EQ(ReadWholeFile<Bytes>(dir_ / "self.bin.bf"), sideBytes);
}

TEST_F(SideFileTest, SourceThatShrinksDuringTheRunFails) {
    // Five chunks announced; the source loses its tail (or everything) once the header is out.
    for (std::size_t keep : {std::size_t{100000}, std::size_t{0}}) {
        for (int workers : {1, 4}) {
            SCOPED_TRACE(testing::Message() << keep << " kept, " << workers << " workers");
            const fs::path plainPath = dir_ / "shrinking.bin";
            WriteWholeFile(plainPath, Pattern(300001, 11));
            tivolk::SideRunOptions options;
            options.workers = workers;
            options.chunkSize = 65536;
            // The hook runs inside BfEncryptFile. Keeping 100000 bytes leaves the first chunk of
            // 65536 whole and breaks the second; keeping 0 starves the first as well.
            options.afterHeader = [&] { fs::resize_file(plainPath, keep); };
            tivolk::StoreOf(handle_)->SetRunOptions(options);
            std::wstring side = W(dir_ / "shrinking.bf");
            EXPECT_FALSE(proxy_.BfEncryptFile(handle_, W(plainPath).c_str(), &side));

            // The same for a side file cut short while it is deciphered.
            tivolk::StoreOf(handle_)->SetRunOptions({workers, 65536, {}});
            // The first hook cut this file, so it is written again. That hook has already been
            // replaced by an empty one, or it would cut the file a second time.
            WriteWholeFile(plainPath, Pattern(300001, 11));
            ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(plainPath).c_str(), &side));
            options.afterHeader = [&] { fs::resize_file(dir_ / "shrinking.bf", keep); };
            tivolk::StoreOf(handle_)->SetRunOptions(options);
            std::wstring restored = W(dir_ / "restored.bin");
            EXPECT_FALSE(proxy_.BfDecryptFile(handle_, side.c_str(), &restored));
        }
    }
    // The store stays usable after failed runs.
    Options(2);
    WriteWholeFile(dir_ / "after.bin", Pattern(200000, 12));
    std::wstring side;
    ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(dir_ / "after.bin").c_str(), &side));
    std::wstring restored = W(dir_ / "after.out");
    ASSERT_TRUE(proxy_.BfDecryptFile(handle_, side.c_str(), &restored));
    EXPECT_EQ(ReadWholeFile<Bytes>(dir_ / "after.out"), Pattern(200000, 12));
}

TEST_F(SideFileTest, StoreKeysMatchTheCipherKeyedWithTheSameBytes) {
    struct Case {
        const char* what;
        std::function<void()> keyStore;
        std::string key;
    };
    // Order matters, as the cases share one store. The first needs the store as SetUp made it, the
    // empty text follows "abc" so that a reset shows, and the last key is the one the side file
    // below is made with.
    const Case cases[] = {
        {"built-in key", [] {}, kServiceFrameKey},
        {"text key", [&] { proxy_.BfStoreSetKeyText(handle_, L"abc"); }, "abc"},
        {"empty text restores the built-in key", [&] { proxy_.BfStoreSetKeyText(handle_, L""); },
         kServiceFrameKey},
        {"text key as UTF-8", [&] { proxy_.BfStoreSetKeyText(handle_, L"k\u563F"); },
         "k\xE5\x98\xBF"},
        {"narrow key", [&] { EXPECT_TRUE(proxy_.BfStoreSetKey(handle_, "x\xBA\xD9y")); },
         "x\xBA\xD9y"},
    };
    const Bytes plain = Pattern(64, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.keyStore();
        const Bytes expected = Expected(plain, c.key.c_str());

        Bytes to(64);
        proxy_.BfStoreEncryptTo(handle_, plain.data(), 64, to.data());
        EXPECT_EQ(to, expected);
        Bytes inPlace = plain;
        proxy_.BfStoreEncrypt(handle_, inPlace.data(), 64);
        EXPECT_EQ(inPlace, expected);
        Bytes back(64);
        proxy_.BfStoreDecryptTo(handle_, to.data(), 64, back.data());
        EXPECT_EQ(back, plain);
        proxy_.BfStoreDecrypt(handle_, inPlace.data(), 64);
        EXPECT_EQ(inPlace, plain);
    }

    // Side files follow the store's key.
    WriteWholeFile(dir_ / "keyed.bin", plain);
    std::wstring side;
    ASSERT_TRUE(proxy_.BfEncryptFile(handle_, W(dir_ / "keyed.bin").c_str(), &side));
    const Bytes sideBytes = ReadWholeFile<Bytes>(dir_ / "keyed.bf");
    EXPECT_EQ(Bytes(sideBytes.begin() + kSideHeaderSize, sideBytes.end()),
              Expected(plain, "x\xBA\xD9y"));

    // Raw buffers are not padded: 12 bytes are one and a half blocks, and the call throws. Files
    // of odd length pass because they are padded first.
    Bytes odd(12);
    try {
        proxy_.BfStoreEncrypt(handle_, odd.data(), 12);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Length must be 8 times");
    }
    proxy_.BfStoreDestroy(nullptr);  // ignored
}
