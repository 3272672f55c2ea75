// Side-file encipherment throughput of a 64 MB file by number of cipher workers.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/base/Utf8Codec.h"
#include "services/tivolk/BfStore.h"
#include "services/tivolk/TivolkProxy.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileSize = 64u * 1024 * 1024;

// One 64 MB plain file for all runs, removed at exit.
struct PlainFile {
    fs::path dir;
    fs::path plain;
    PlainFile() {
        std::string tmpl = (fs::temp_directory_path() / "bench-sidefile-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        plain = dir / "plain.bin";
        std::vector<char> data(kFileSize);
        std::mt19937 gen(42);
        for (auto& c : data)
            c = static_cast<char>(gen());
        std::ofstream(plain, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    ~PlainFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

PlainFile& Plain() {
    static PlainFile file;
    return file;
}

void BM_SideFileEncrypt(benchmark::State& state) {
    PlainFile& file = Plain();
    TivolkProxy proxy;
    BfStoreHandle* handle = proxy.BfStoreCreate();
    tivolk::SideRunOptions options;
    options.workers = static_cast<int>(state.range(0));
    tivolk::StoreOf(handle)->SetRunOptions(options);
    const std::wstring plain = Utf8ToWide(file.plain.string());
    const std::wstring sideTemplate = Utf8ToWide((file.dir / "plain.bf").string());
    // One untimed run fills the store's chunk pool, as for any store after its first run.
    std::wstring side = sideTemplate;
    bool ok = proxy.BfEncryptFile(handle, plain.c_str(), &side);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file.dir / "plain.bf");  // each run makes a new side file
        state.ResumeTiming();
        side = sideTemplate;
        ok = ok && proxy.BfEncryptFile(handle, plain.c_str(), &side);
        if (!ok) {
            state.SkipWithError("BfEncryptFile failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    proxy.BfStoreDestroy(handle);
}

}  // namespace

BENCHMARK(BM_SideFileEncrypt)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
