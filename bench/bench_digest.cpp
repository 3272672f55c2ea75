// Throughput of the check digest beside plain MD5 of the same bytes.
#include <benchmark/benchmark.h>
#include <nettle/md5.h>

#include <cstdint>
#include <vector>

#include "services/tivolk/TivolkProxy.h"

namespace {

// Measures bytes per second of the service's check digest and of Nettle's MD5 over identical
// generated input. The generator starts from a fixed seed, so both benchmarks and every run hash
// the same bytes, and the input is built before timing starts.
std::vector<unsigned char> Input(size_t size) {
    std::vector<unsigned char> bytes(size);
    uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods; the first byte comes out as 5.
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

void BM_CheckDigest(benchmark::State& state) {
    const auto bytes = Input(static_cast<size_t>(state.range(0)));
    TivolkProxy proxy;
    char out[33];
    for (auto _ : state) {
        proxy.CheckDigest(bytes.data(), bytes.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_NettleMd5(benchmark::State& state) {
    const auto bytes = Input(static_cast<size_t>(state.range(0)));
    uint8_t digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        md5_ctx ctx;
        md5_init(&ctx);
        md5_update(&ctx, bytes.size(), bytes.data());
        md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// At 1024 bytes the fixed cost per call weighs more; at 1 MiB the cost per byte dominates.
BENCHMARK(BM_CheckDigest)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_NettleMd5)->Arg(1024)->Arg(1 << 20);
