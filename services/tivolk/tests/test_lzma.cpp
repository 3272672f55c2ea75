/*
 * Checks LZMA compression through TivolkProxy in two forms, one in memory and one in files, and
 * the codes given for bad input. In memory the stream comes first and five property bytes follow;
 * the unpacked size is not stored, so the caller must know it. A file starts with a 13-byte
 * header, the properties and an 8-byte size, and the stream follows. MixedData makes the input,
 * CompressBuf and RestoreBuf wrap the calls for the memory form, and the LzmaFiles fixture keeps
 * the files in a temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma/LzmaEnc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "services/tivolk/LzmaCodec.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/AllocationWatch.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

const Bytes kProps = {0x5D, 0x00, 0x00, 0x00, 0x01};

// Text-like runs with random bytes mixed in.
Bytes MixedData(size_t size, unsigned seed = 7) {
    // The generator's sequence for a given seed is fixed by the C++ standard, so a failure can be
    // repeated with the same bytes.
    std::mt19937 gen(seed);
    const std::string words[] = {"seven ", "plus ", "minus ", "equals ", "12 ", "x "};
    Bytes out;
    while (out.size() < size) {
        // About one turn in four adds 16 random bytes, the others a word, so the compressor meets
        // both repeats and bytes it cannot shorten.
        if (gen() % 4 == 0) {
            for (int i = 0; i < 16; ++i)
                out.push_back(static_cast<unsigned char>(gen()));
        } else {
            const std::string& w = words[gen() % 6];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    // The last run may overshoot and is cut here. For size 0 the loop does not run and the result
    // is empty.
    out.resize(size);
    return out;
}

Bytes CompressBuf(const Bytes& src) {
    TivolkProxy proxy;
    Bytes out(tivolk::LzmaStreamBound(src.size()) + 5);
    // Goes in as the room for the stream without the 5 property bytes, but comes back as the
    // length of the whole form with them, so cutting to it keeps the properties at the end.
    size_t len = out.size() - 5;
    EXPECT_EQ(proxy.LzmaCompressBuf(out.data(), &len, src.data(), src.size()), 0);
    out.resize(len);
    return out;
}

struct RestoreResult {
    int code;
    size_t produced;
    // Goes in as the length of the whole form and comes back as the stream bytes read, which after
    // a full decode is 5 less.
    size_t consumed;
    Bytes data;
};

// size is the room offered to the decoder. The data is cut to what was produced, also after a
// failure, so that a test can compare the part that did arrive.
RestoreResult RestoreBuf(const Bytes& form, size_t size) {
    TivolkProxy proxy;
    RestoreResult r{};
    r.data.resize(size);
    r.produced = size;
    r.consumed = form.size();
    r.code = proxy.LzmaUncompressBuf(r.data.data(), &r.produced, form.data(), &r.consumed);
    r.data.resize(r.produced);
    return r;
}

class LzmaFiles : public ::testing::Test {
protected:
    std::wstring Path(const char* name) const { return (dir_ / name).wstring(); }
    void Write(const char* name, const Bytes& data) const { WriteWholeFile(dir_ / name, data); }
    Bytes Read(const char* name) const { return ReadWholeFile<Bytes>(dir_ / name); }

    TempDir temp_{"varnel_lzma_"};
    // Refers into temp_ and so has to be declared after it.
    const fs::path& dir_ = temp_.path();
    TivolkProxy proxy_;
};

}  // namespace

TEST(LzmaBuffer, FormIsStreamThenPropertiesAndRestoresExactly) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{70000}}) {
        SCOPED_TRACE(size);
        const Bytes src = MixedData(size);
        const Bytes form = CompressBuf(src);
        // Even empty input gives some stream bytes in front of the properties.
        ASSERT_GT(form.size(), 5u);
        EXPECT_EQ(Bytes(form.end() - 5, form.end()), kProps);

        RestoreResult exact = RestoreBuf(form, size);
        EXPECT_EQ(exact.code, 0);
        EXPECT_EQ(exact.data, src);
        EXPECT_EQ(exact.consumed, form.size() - 5);

        // More room than the stream holds: the input ends first, with everything produced.
        RestoreResult larger = RestoreBuf(form, size + 10);
        EXPECT_EQ(larger.code, 6);
        EXPECT_EQ(larger.data, src);
    }
}

TEST(LzmaBuffer, TooLittleRoomIsOutputFull) {
    TivolkProxy proxy;
    const Bytes src = MixedData(5000);
    // The 5 extra bytes are for the properties; the stream gets 40, far too few for 5000 bytes of
    // which many are random.
    Bytes out(40 + 5);
    size_t len = 40;
    EXPECT_EQ(proxy.LzmaCompressBuf(out.data(), &len, src.data(), src.size()), 7);
}

TEST(LzmaBuffer, DamagedFormsAreRefused) {
    const Bytes src = MixedData(4000);
    const Bytes form = CompressBuf(src);

    Bytes truncated(form.begin(), form.begin() + form.size() / 2);
    // The properties are put back behind the half stream, so the decoder starts normally and then
    // runs out of input.
    truncated.insert(truncated.end(), form.end() - 5, form.end());
    Bytes badProps = form;
    // The first property byte packs three settings and must be below 9 * 5 * 5 = 225; 0xE1 is 225,
    // the first value that is out of range.
    badProps[form.size() - 5] = 0xE1;  // lc/lp/pb beyond the allowed range

    // Fewer than 5 bytes cannot hold the properties and give 1. Exactly 5 are valid properties
    // with an empty stream, which gives 6, the code for input that ended early.
    struct Case {
        const char* what;
        Bytes form;
        size_t size;
        int code;
    } cases[] = {
        {"empty", {}, 10, 1},
        {"four bytes", {0x5D, 0, 0, 0}, 10, 1},
        {"properties only", kProps, 10, 6},
        {"truncated stream", truncated, src.size(), 6},
        {"bad properties", badProps, src.size(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreResult r = RestoreBuf(c.form, c.size);
        EXPECT_EQ(r.code, c.code);
        // The count must stay within the room offered even when decoding fails.
        EXPECT_LE(r.produced, c.size);
    }
}

TEST(LzmaBuffer, ExactDecodingGrowsWithWhatArrives) {
    const Bytes src = MixedData(300000);
    const Bytes form = CompressBuf(src);
    const unsigned char* props = form.data() + form.size() - 5;
    const size_t streamLen = form.size() - 5;
    Bytes out;
    EXPECT_EQ(tivolk::LzmaDecodeExact(out, src.size(), form.data(), streamLen, props), 0);
    EXPECT_EQ(out, src);
    // Asking for fewer bytes than the stream holds is no error. The result replaces the 300000
    // bytes left in out by the call before.
    EXPECT_EQ(tivolk::LzmaDecodeExact(out, 1000, form.data(), streamLen, props), 0);
    EXPECT_EQ(out, Bytes(src.begin(), src.begin() + 1000));

    // A size claimed far beyond the stream costs no more than what the stream delivers.
    AllocationWatch watch;
    // Claims 209715200 bytes from a stream that holds 300000. The call fails, yet out keeps what
    // was decoded, and no single block may exceed 4 * 300000 = 1200000 bytes.
    EXPECT_EQ(tivolk::LzmaDecodeExact(out, size_t{200} << 20, form.data(), streamLen, props),
              tivolk::kLzmaInputEnded);
    EXPECT_EQ(out, src);
    EXPECT_LE(watch.LargestBlock(), 4 * src.size());
    // With no stream at all, out must be emptied and not keep the earlier result.
    EXPECT_EQ(tivolk::LzmaDecodeExact(out, 100, form.data(), 0, props), tivolk::kLzmaInputEnded);
    EXPECT_TRUE(out.empty());
}

TEST_F(LzmaFiles, FileFormHeaderAndRoundTrip) {
    for (size_t size : {size_t{0}, size_t{200000}}) {
        SCOPED_TRACE(size);
        const Bytes src = MixedData(size, 11);
        Write("src.bin", src);
        ASSERT_EQ(proxy_.LzmaCompressFile(Path("src.bin").c_str(), Path("c.lzma").c_str()), 0);

        const Bytes packed = Read("c.lzma");
        // 13 is the header alone: 5 property bytes and 8 for the size.
        ASSERT_GE(packed.size(), 13u);
        EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 5), kProps);
        uint64_t stated = 0;
        // The size is stored low byte first: 200000 is 0x30D40, written as 40 0D 03 and five
        // zeros.
        for (int i = 0; i < 8; ++i)
            stated |= uint64_t{packed[5 + i]} << (8 * i);
        EXPECT_EQ(stated, size);

        ASSERT_EQ(proxy_.LzmaUncompressFile(Path("c.lzma").c_str(), Path("out.bin").c_str()), 0);
        EXPECT_EQ(Read("out.bin"), src);
    }
}

// Builds its file with the LZMA library itself, because the case needs an end marker in the stream
// and a header that states no size.
TEST_F(LzmaFiles, UnknownSizeReadsUntilEndMarker) {
    const Bytes src = MixedData(90000, 3);
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.reduceSize = static_cast<UInt32>(src.size());  // small tables: a fast test
    ISzAlloc alloc = {[](void*, size_t n) { return malloc(n); }, [](void*, void* p) { free(p); }};
    Bytes file(13 + tivolk::LzmaStreamBound(src.size()));
    // The stream's room leaves out the 13 header bytes. The encoder writes the properties straight
    // to the front of the file, and the 1 after their size asks for the end marker.
    SizeT streamLen = file.size() - 13, propsSize = 5;
    ASSERT_EQ(LzmaEncode(file.data() + 13, &streamLen, src.data(), src.size(), &props, file.data(),
                         &propsSize, 1, nullptr, &alloc, &alloc),
              0);
    // A size field of eight 0xFF bytes means "unknown" in the .lzma format, so only the marker
    // tells the reader where the data ends.
    std::fill(file.begin() + 5, file.begin() + 13, 0xFF);
    file.resize(13 + streamLen);
    Write("marked.lzma", file);

    ASSERT_EQ(proxy_.LzmaUncompressFile(Path("marked.lzma").c_str(), Path("out.bin").c_str()), 0);
    EXPECT_EQ(Read("out.bin"), src);

    // Without a stated size or a marker, the reader cannot take the end of the file for the end of
    // the data and must report an error.
    file.resize(file.size() - 200);  // the end marker and more cut off
    Write("cut.lzma", file);
    EXPECT_EQ(proxy_.LzmaUncompressFile(Path("cut.lzma").c_str(), Path("out.bin").c_str()), 1);
}

TEST_F(LzmaFiles, DamagedFilesAreRefused) {
    const Bytes src = MixedData(100000, 5);
    Write("src.bin", src);
    ASSERT_EQ(proxy_.LzmaCompressFile(Path("src.bin").c_str(), Path("good.lzma").c_str()), 0);
    const Bytes good = Read("good.lzma");

    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    // 9 bytes end in the middle of the size field.
    Bytes shortHeader(good.begin(), good.begin() + 9);
    Bytes oversized = good;
    // Byte 12 is the highest byte of the size, so this adds 2 to the power of 56 to the stated
    // 100000.
    oversized[12] = 0x01;  // states far more bytes than the stream holds
    Bytes badProps = good;
    badProps[0] = 0xE1;
    // The decoder would allocate the dictionary that the header names.
    const auto withDictionary = [&good](uint32_t size) {
        // The dictionary size stands in bytes 1 to 4, low byte first, behind the byte that
        // badProps changes. The stream is left as it was.
        Bytes file = good;
        for (int i = 0; i < 4; ++i)
            file[1 + i] = static_cast<unsigned char>(size >> (8 * i));
        return file;
    };

    // Errors in the data give 1 and properties that are not supported give 4. The two cases around
    // the cap show that the cap itself is still accepted.
    struct Case {
        const char* what;
        Bytes file;
        int code;
    } cases[] = {
        {"stream cut short", cut, 1},
        {"header cut short", shortHeader, 1},
        {"size beyond the stream", oversized, 1},
        {"bad properties", badProps, 4},
        {"dictionary beyond the cap", withDictionary(tivolk::kLzmaMaxDictSize + 1), 4},
        {"dictionary of 4 GiB", withDictionary(0xFFFFFFFF), 4},
        {"dictionary at the cap", withDictionary(tivolk::kLzmaMaxDictSize), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.lzma", c.file);
        EXPECT_EQ(proxy_.LzmaUncompressFile(Path("bad.lzma").c_str(), Path("out.bin").c_str()),
                  c.code);
    }
}

TEST_F(LzmaFiles, OpenFailuresGiveOwnCodes) {
    Write("src.bin", MixedData(100));
    EXPECT_EQ(proxy_.LzmaCompressFile(Path("missing").c_str(), Path("out.lzma").c_str()), 18);
    // The source is checked before the destination is made, so a missing source leaves no empty
    // output.
    EXPECT_FALSE(fs::exists(dir_ / "out.lzma"));
    EXPECT_EQ(proxy_.LzmaUncompressFile(Path("missing").c_str(), Path("out.bin").c_str()), 18);
    EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
    EXPECT_EQ(proxy_.LzmaCompressFile(Path("src.bin").c_str(), Path("no/dir/out").c_str()), 19);
    // src.bin is no LZMA file, but the destination's failure is what gets reported, before the
    // content is judged.
    EXPECT_EQ(proxy_.LzmaUncompressFile(Path("src.bin").c_str(), Path("no/dir/out").c_str()), 19);

    // A destination that is the source itself is not created over it.
    const Bytes src = Read("src.bin");
    EXPECT_EQ(proxy_.LzmaCompressFile(Path("src.bin").c_str(), Path("src.bin").c_str()), 19);
    EXPECT_EQ(proxy_.LzmaUncompressFile(Path("src.bin").c_str(), Path("src.bin").c_str()), 19);
    EXPECT_EQ(Read("src.bin"), src);

    // A pipe is no source: refused at once rather than waited on.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(proxy_.LzmaCompressFile(Path("pipe").c_str(), Path("out.lzma").c_str()), 18);
    EXPECT_EQ(proxy_.LzmaUncompressFile(Path("pipe").c_str(), Path("out.bin").c_str()), 18);
    // Nor a destination, even with a reader at its other end.
    const int reader = ::open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(proxy_.LzmaCompressFile(Path("src.bin").c_str(), Path("pipe").c_str()), 19);
    EXPECT_EQ(proxy_.LzmaUncompressFile(Path("src.bin").c_str(), Path("pipe").c_str()), 19);
    ::close(reader);
}
