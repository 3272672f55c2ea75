// Every writer of the service library says so when its file cannot be written: each runs in a
// child process whose files may not grow past 4 KiB (the limit holds root back too), on inputs
// whose output is larger. What a failed writer leaves under its name is checked where the
// writer promises it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "services/tivolk/FileOps.h"
#include "services/tivolk/LzmaCodec.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr rlim_t kLimit = 4096;

void NoPause(unsigned) {}

// Bytes that no compression makes smaller than the limit.
std::string Noise(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

class WriteFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        tivolk::SetRetryPause(NoPause);
        WriteWholeFile(P("src/noise.bin"), Noise(5 * kLimit));
        // The inputs of the readers, made without the limit.
        ASSERT_EQ(proxy.LzmaCompressFile(W("src/noise.bin").c_str(), W("noise.lzma").c_str()),
                  tivolk::kLzmaOk);
        ASSERT_EQ(proxy.PackFolder(W("src").c_str(), W("src.pack").c_str()), 0);
        ASSERT_TRUE(proxy.ZipPath(W("src").c_str(), W("src.zip").c_str(), nullptr));
        store = proxy.BfStoreCreate();
        ASSERT_NE(store, nullptr);
        std::wstring side = W("noise.bf");
        ASSERT_TRUE(proxy.BfEncryptFile(store, W("src/noise.bin").c_str(), &side));
    }
    void TearDown() override {
        proxy.BfStoreDestroy(store);
        tivolk::SetRetryPause(nullptr);
    }

    fs::path P(const std::string& name) const { return temp.path() / name; }
    std::wstring W(const std::string& name) const { return P(name).wstring(); }

    TempDir temp{"varnel_write_failures_"};
    TivolkProxy proxy;
    BfStoreHandle* store = nullptr;
};

}  // namespace

TEST_F(WriteFailureTest, EveryWriterReportsAFileItCouldNotWrite) {
    WriteWholeFile(P("old.pack"), "the pack that was there");
    struct Case {
        const char* writer;
        std::function<bool()> failed;  // in the child: whether the writer said it failed
        bool startsThreads = false;
    };
    const Case cases[] = {
        {"LzmaCompressFile",
         [&] {
             return proxy.LzmaCompressFile(W("src/noise.bin").c_str(), W("out.lzma").c_str()) !=
                    tivolk::kLzmaOk;
         }},
        {"LzmaUncompressFile",
         [&] {
             return proxy.LzmaUncompressFile(W("noise.lzma").c_str(), W("out.bin").c_str()) !=
                    tivolk::kLzmaOk;
         }},
        {"PackFolder",
         [&] { return proxy.PackFolder(W("src").c_str(), W("old.pack").c_str()) != 0; }},
        {"UnpackFolder",
         [&] { return proxy.UnpackFolder(W("src.pack").c_str(), W("unpacked").c_str()) != 0; }},
        {"ZipPath",
         [&] { return !proxy.ZipPath(W("src").c_str(), W("out.zip").c_str(), nullptr); }},
        {"ZipPath with a password",
         [&] { return !proxy.ZipPath(W("src").c_str(), W("secret.zip").c_str(), "pw"); }},
        {"ArchivePack",
         [&] { return !proxy.ArchivePack(W("src").c_str(), W("out.archive").c_str()); }},
        {"UnzipToFolder",
         [&] {
             return !proxy.UnzipToFolder(W("src.zip").c_str(), W("unzipped").c_str(), nullptr);
         }},
        {"ArchiveExtract",
         [&] {
             return !proxy.ArchiveExtract(W("src.zip").c_str(), W("extracted").c_str(), nullptr);
         }},
        {"BfEncryptFile",
         [&] {
             std::wstring side = W("out.bf");
             return !proxy.BfEncryptFile(store, W("src/noise.bin").c_str(), &side);
         },
         true},
        {"BfDecryptFile",
         [&] {
             std::wstring plain = W("decrypted.bin");
             return !proxy.BfDecryptFile(store, W("noise.bf").c_str(), &plain);
         },
         true},
        {"QrToBmpFile",
         [&] { return proxy.QrToBmpFile("a text for a code", W("code.bmp").c_str(), 20) == 0; }},
    };
    for (const Case& c : cases) {
#if defined(__SANITIZE_THREAD__)
        if (c.startsThreads)
            continue;  // ThreadSanitizer ends a forked child of a threaded process that starts one
#endif
        EXPECT_EQ(UnderFileSizeLimit(kLimit, [&c] { return c.failed() ? "" : "reported success"; }),
                  "")
            << c.writer;
    }
    // The pack that was there stays; an unpacked file cut short is taken away again; so is an
    // extracted one.
    EXPECT_EQ(ReadWholeFile(P("old.pack")), "the pack that was there");
    EXPECT_FALSE(fs::exists(P("unpacked/noise.bin")));
    EXPECT_FALSE(fs::exists(P("unzipped/src/noise.bin")));
    EXPECT_FALSE(fs::exists(P("extracted/src/noise.bin")));
}
