// LZMA compression of a 16 MB mixed file: our buffer compression beside xz's liblzma at
// preset 5. The "ratio" counter is the compressed size over the input size.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <random>
#include <string>
#include <vector>

#include "services/tivolk/LzmaCodec.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

constexpr size_t kInputSize = 16u << 20;

// Text-like runs of exercise lines with blocks of random bytes between them.
const std::vector<unsigned char>& MixedInput() {
    // Built once, on the first call, and then shared, so both compressors get identical bytes and
    // their ratios can be compared. Both callers fetch it before their timed loop.
    static const std::vector<unsigned char> data = [] {
        std::mt19937 gen(2024);
        std::vector<unsigned char> out;
        out.reserve(kInputSize + 256);
        while (out.size() < kInputSize) {
            // A block averages about 320 bytes and a line about 22, so 40 draws give roughly 320
            // random bytes to 870 of text, or 27%.
            if (gen() % 40 == 0) {  // about a quarter of the bytes are random
                const size_t n = 64 + gen() % 512;
                for (size_t i = 0; i < n; ++i)
                    out.push_back(static_cast<unsigned char>(gen()));
            } else {
                const std::string line = std::to_string(gen() % 100) + " + " +
                                         std::to_string(gen() % 100) + " = ____    (" +
                                         std::to_string(gen() % 20) + ")\n";
                out.insert(out.end(), line.begin(), line.end());
            }
        }
        // The last block or line may overshoot; cutting it makes the input exactly 16,777,216
        // bytes.
        out.resize(kInputSize);
        return out;
    }();
    return data;
}

void BM_TivolkLzmaCompressBuf(benchmark::State& state) {
    const auto& input = MixedInput();
    TivolkProxy proxy;
    std::vector<unsigned char> out(tivolk::LzmaStreamBound(input.size()) + 5);
    size_t len = 0;
    for (auto _ : state) {
        // Holds the room offered on entry and the compressed size afterwards, so it must be set
        // again for each pass; otherwise the next pass would be offered only the previous result's
        // size.
        len = out.size() - 5;
        if (proxy.LzmaCompressBuf(out.data(), &len, input.data(), input.size()) != 0) {
            state.SkipWithError("compression failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(len) / static_cast<double>(input.size());
}

void BM_XzPreset5(benchmark::State& state) {
    const auto& input = MixedInput();
    // liblzma's worst-case size for a single-call encode, so even incompressible input fits.
    std::vector<uint8_t> out(lzma_stream_buffer_bound(input.size()));
    size_t len = 0;
    for (auto _ : state) {
        // liblzma writes from this position and advances it. Without the reset, a second pass
        // would append to the first and run out of room.
        len = 0;
        if (lzma_easy_buffer_encode(5, LZMA_CHECK_CRC64, nullptr, input.data(), input.size(),
                                    out.data(), &len, out.size()) != LZMA_OK) {
            state.SkipWithError("xz compression failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    // Uses the size from the last pass; 4 MB out of 16 MB would give 0.25.
    state.counters["ratio"] = static_cast<double>(len) / static_cast<double>(input.size());
}

}  // namespace

// Rates use wall-clock time, because the default, the main thread's CPU time, would miss work done
// on other threads.
BENCHMARK(BM_TivolkLzmaCompressBuf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XzPreset5)->Unit(benchmark::kMillisecond)->UseRealTime();
