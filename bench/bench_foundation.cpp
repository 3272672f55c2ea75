// Throughput of the foundation's node-tree text form and text codec.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/codec/OwnBase64.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/crt_rand.h"

namespace {

// 1,048,576 bytes. FillTree stops at the first whole row that reaches this, so the text may run
// slightly over.
constexpr size_t kTreeBytes = 1 << 20;

// A tree shaped like stored pages: rows of cells, each cell with a few attributes, about
// kTreeBytes of text in all.
void FillTree(serialize_utf8& root) {
    root.set_attr("VER", "3");
    int row = 0;
    // Generates the whole tree again before each row, so filling costs far more than one pass.
    // Callers must keep it outside their timed loops.
    while (root.generate().size() < kTreeBytes) {
        serialize_utf8* r = root.add_child("ROW");
        // The increment happens here, so Y below uses the next row's number: the first row has IDX
        // 0 and Y 23.
        r->set_attr_int("IDX", row++);
        for (int c = 0; c < 64; ++c) {
            serialize_utf8* cell = r->add_child("CELL");
            cell->set_attr_int("X", c * 17);
            cell->set_attr_int("Y", row * 23);
            cell->set_attr("TPL", "IntExpr");
            cell->set_attr("TEXT", "12 + 34 = 46");
        }
    }
}

void BM_NodeTreeGenerate(benchmark::State& state) {
    serialize_utf8 root("SUBJECT");
    FillTree(root);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = root.generate(state.range(0) != 0);
        // Summed pass by pass, so the rate stays right even if the text length varies between
        // passes.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_NodeTreeGenerate)->Arg(0)->Arg(1)->ArgName("noise");

void BM_NodeTreeLoad(benchmark::State& state) {
    serialize_utf8 source("SUBJECT");
    FillTree(source);
    const std::string text = source.generate();
    for (auto _ : state) {
        // A fresh root for every pass keeps earlier nodes out of the load; building and destroying
        // the tree are therefore timed too.
        serialize_utf8 root;
        bool ok = root.load(text);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NodeTreeLoad);

std::string RandomBytes(size_t n) {
    // The fixed seed gives the same bytes for the same n in every run, which keeps results
    // comparable.
    crt_srand(1);
    std::string s(n, '\0');
    // The remainder 0 to 254 plus 1 gives 1 to 255, so no zero byte occurs.
    for (char& c : s)
        c = static_cast<char>(crt_rand() % 255 + 1);
    return s;
}

void BM_OwnBase64Encode(benchmark::State& state) {
    const std::string bytes = RandomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text = OwnBase64Encode(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OwnBase64Encode)->Arg(64)->Arg(1 << 20);

void BM_OwnBase64Decode(benchmark::State& state) {
    const std::string text = OwnBase64Encode(RandomBytes(static_cast<size_t>(state.range(0))));
    // Allocated once before the loop, so the timing leaves this buffer's allocation out.
    std::vector<unsigned char> out(text.size());
    for (auto _ : state) {
        int n = OwnBase64DecodeBuf(out.data(), text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(n);
    }
    // Counts encoded text, whereas the encode benchmark counts raw bytes; the two rates have
    // different bases.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OwnBase64Decode)->Arg(64)->Arg(1 << 20);

}  // namespace
