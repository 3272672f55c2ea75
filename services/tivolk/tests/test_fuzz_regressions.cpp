// Inputs that once broke a reader of the service library, kept under
// fuzz/regressions/<target>/ by the fuzz targets' names, each replayed through its reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "services/tivolk/BfStore.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/LzmaCodec.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/AllocationWatch.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// No kept input may need a heap block larger than this.
constexpr size_t kBlockLimit = size_t{16} << 20;

int g_pauses = 0;
void CountPause(unsigned) {
    ++g_pauses;
}

fs::path KeptFolder(const char* target) {
    return fs::path(VARNEL_SOURCE_DIR) / "fuzz" / "regressions" / target;
}

// How a kept input is replayed and what must come of it; it is given the input's copy.
using Expectation = std::function<void(const fs::path& input)>;

class FuzzRegressions : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = tivolk::SetRetryPause(&CountPause);
        WriteWholeFile(outside_ / "target.txt", "outside");
    }
    void TearDown() override { tivolk::SetRetryPause(previous_); }

    // Replays every kept input of the target, copied into a fresh folder "in", with the
    // expectation listed for its name (each must have one). Besides, no replay pauses for a
    // retry, asks for a block beyond kBlockLimit, or changes the folder "outside".
    void Replay(const char* target, const std::map<std::string, Expectation>& expected) {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(KeptFolder(target)))
            names.insert(item.path().filename().string());
        EXPECT_EQ(names.size(), expected.size());
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const auto it = expected.find(name);
            if (it == expected.end()) {
                ADD_FAILURE() << "a kept input without its expected result";
                continue;
            }
            fs::remove_all(in_);
            fs::create_directories(in_);
            fs::copy_file(KeptFolder(target) / name, in_ / name);
            g_pauses = 0;
            {
                AllocationWatch watch;
                it->second(in_ / name);
                EXPECT_LE(watch.LargestBlock(), kBlockLimit);
            }
            EXPECT_EQ(g_pauses, 0);
            EXPECT_EQ(ReadWholeFile(outside_ / "target.txt"), "outside");
            EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
        }
    }

    TempDir temp_{"varnel_kept_"};
    const fs::path in_ = temp_.path() / "in";
    const fs::path outside_ = temp_.path() / "outside";
    tivolk::RetryPauseFn previous_ = nullptr;
    TivolkProxy proxy_;
};

}  // namespace

TEST_F(FuzzRegressions, Packs) {
    const auto unpack = [this](const fs::path& pack) {
        return proxy_.UnpackFolder(pack.wstring().c_str(), (in_ / "dest").wstring().c_str());
    };
    Replay("pack", {
                       // File entries named like a folder already written: each is skipped at once,
                       // the rest is written.
                       {"unopenable-entries.pack",
                        [&](const fs::path& pack) {
                            EXPECT_EQ(unpack(pack), 0);
                            EXPECT_TRUE(fs::is_directory(in_ / "dest" / "a"));
                        }},
                       // A trailer that claims 200 MiB over no stream at all.
                       {"claimed-size-without-stream.pack",
                        [&](const fs::path& pack) { EXPECT_EQ(unpack(pack), -1); }},
                   });
}

TEST_F(FuzzRegressions, LzmaFiles) {
    // Headers that name dictionaries of 4 GiB and 768 MiB: unsupported properties.
    const Expectation unsupported = [this](const fs::path& file) {
        EXPECT_EQ(
            proxy_.LzmaUncompressFile(file.wstring().c_str(), (in_ / "out.bin").wstring().c_str()),
            tivolk::kLzmaUnsupported);
    };
    Replay("lzma_file",
           {{"dictionary-4gib.lzma", unsupported}, {"dictionary-768mib.lzma", unsupported}});
}

TEST_F(FuzzRegressions, Zips) {
    Replay("zip",
           {
               // Entries whose places in the destination hold links to a file and a folder
               // outside: refused, nothing written through them.
               {"entries-through-links.zip",
                [this](const fs::path& zip) {
                    for (const char* dest : {"unzipped", "extracted"}) {
                        fs::create_directories(in_ / dest);
                        fs::create_symlink(outside_ / "target.txt", in_ / dest / "evil.txt");
                        fs::create_directory_symlink(outside_, in_ / dest / "sub");
                    }
                    EXPECT_FALSE(proxy_.UnzipToFolder(
                        zip.wstring().c_str(), (in_ / "unzipped").wstring().c_str(), nullptr));
                    EXPECT_FALSE(proxy_.ArchiveExtract(
                        zip.wstring().c_str(), (in_ / "extracted").wstring().c_str(), nullptr));
                }},
           });
}

TEST_F(FuzzRegressions, SideFiles) {
    BfStoreHandle* store = proxy_.BfStoreCreate();
    ASSERT_NE(store, nullptr);
    Replay("side_file",
           {
               // The stored name's place holds a link to a file outside: refused.
               {"stored-name-through-link.bf",
                [&](const fs::path& side) {
                    fs::create_symlink(outside_ / "target.txt", in_ / "restored.txt");
                    std::wstring plain;
                    EXPECT_FALSE(proxy_.BfDecryptFile(store, side.wstring().c_str(), &plain));
                    EXPECT_TRUE(fs::is_symlink(in_ / "restored.txt"));
                }},
           });
    proxy_.BfStoreDestroy(store);
}
