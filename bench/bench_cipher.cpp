// ECB throughput of the value cipher beside the system library's Blowfish, in the same run.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <vector>

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// Times in-place ECB encryption and decryption by the project's Blowfish and by OpenSSL's, both
// given the same key constant and the same starting pattern. Key setup comes before the timed
// loop, so it does not count towards the rate. The buffer is not refilled between iterations: each
// one works on the output of the one before.
std::vector<unsigned char> Buffer(benchmark::State& state) {
    std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    return data;
}

void BM_VariantEcb(benchmark::State& state, bool decrypt) {
    Blowfish bf;
    bf.SetKey(kGlobalTableKey);
    std::vector<unsigned char> data = Buffer(state);
    const int length = static_cast<int>(data.size());
    for (auto _ : state) {
        if (decrypt)
            bf.Decrypt(length, data.data(), data.data());
        else
            bf.Encrypt(length, data.data(), data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

void BM_OpenSslEcb(benchmark::State& state, bool decrypt) {
    BF_KEY key;
    // The length comes from sizeof less one for the terminating zero, so the key must stay a char
    // array; a pointer would give the pointer's size instead.
    BF_set_key(&key, static_cast<int>(sizeof kGlobalTableKey - 1),
               reinterpret_cast<const unsigned char*>(kGlobalTableKey));
    std::vector<unsigned char> data = Buffer(state);
    const int mode = decrypt ? BF_DECRYPT : BF_ENCRYPT;
    for (auto _ : state) {
        // One call handles one 8-byte block, so 16384 bytes take 2048 calls; a size that is not a
        // multiple of 8 would run past the end.
        for (size_t at = 0; at < data.size(); at += 8)
            BF_ecb_encrypt(data.data() + at, data.data() + at, &key, mode);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_VariantEcb, encrypt, false)->Arg(16 << 10);
BENCHMARK_CAPTURE(BM_OpenSslEcb, encrypt, false)->Arg(16 << 10);
BENCHMARK_CAPTURE(BM_VariantEcb, decrypt, true)->Arg(16 << 10);
BENCHMARK_CAPTURE(BM_OpenSslEcb, decrypt, true)->Arg(16 << 10);
