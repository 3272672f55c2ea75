// LZMA buffer and file compression.
//
// Buffer form: the stream, then the 5 property bytes. File form: the 5 property bytes, the
// uncompressed size as 64 bits little-endian (all ones: unknown, the stream then ends with
// an end marker), then the stream.
//
// The library is built single-threaded here: the request for two encoder threads is kept in
// the settings but the encoder runs on the caller's thread; the streams are the same format.
#include "services/tivolk/LzmaCodec.h"

#include <fcntl.h>
#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {
namespace {

constexpr size_t kFilePiece = 65536;
constexpr size_t kFirstGrowth = 65536;  // LzmaDecodeExact's first room; it doubles from there

void* SzAlloc(void*, size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}
void SzFree(void*, void* address) {
    std::free(address);
}
ISzAlloc g_alloc = {SzAlloc, SzFree};

// The encoder settings of every stream that we make. The encoder's tables grow with its
// dictionary; told the input size, the library shrinks the dictionary to what the input can
// use (never below the input size). A stream made so decodes with the full dictionary as
// well, so every form states the full 16 MiB in its property bytes (StandardProps).
void InitEncoderProps(CLzmaEncProps* props, uint64_t inputSize) {
    LzmaEncProps_Init(props);
    props->level = 5;
    props->dictSize = 1u << 24;
    props->lc = 3;
    props->lp = 0;
    props->pb = 2;
    props->fb = 32;
    props->numThreads = 2;
    props->writeEndMark = 0;
    if (inputSize < 0xFFFFFFFFu)
        props->reduceSize = static_cast<UInt32>(inputSize);
}

// The property bytes as the library writes them for the full settings.
struct StandardProps {
    unsigned char bytes[kLzmaPropsSize] = {};
    int result = SZ_ERROR_MEM;
    StandardProps() {
        CLzmaEncHandle enc = LzmaEnc_Create(&g_alloc);
        if (!enc)
            return;
        CLzmaEncProps props;
        InitEncoderProps(&props, kLzmaUnknownSize);
        SizeT size = kLzmaPropsSize;
        result = LzmaEnc_SetProps(enc, &props);
        if (result == SZ_OK)
            result = LzmaEnc_WriteProperties(enc, bytes, &size);
        LzmaEnc_Destroy(enc, &g_alloc, &g_alloc);
    }
};

const StandardProps& Standard() {
    static const StandardProps props;
    return props;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Source and destination are regular files (a source's size is what the file form states; a
// pipe or a device is refused at once, never waited on).
FilePtr OpenPath(const wchar_t* path, bool write) {
    if (!path)
        return nullptr;
    const std::string name = WideToUtf8(path);
    if (name.empty())
        return nullptr;
    const int fd = plat::OpenRegularFile(name, write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, write ? "wb" : "rb");
    if (!f)
        ::close(fd);
    return FilePtr(f);
}

// Whether path names the file open as f: opening it for writing would truncate the source.
bool IsSameFile(FILE* f, const wchar_t* path) {
    return path && plat::IsSameFile(fileno(f), WideToUtf8(path));
}

// Source of the file encoder: delivers at most the size written in the header.
struct FileInStream {
    ISeqInStream vt;
    FILE* file;
    uint64_t left;
    bool failed;
};

SRes FileRead(void* p, void* buf, size_t* size) {
    auto* s = static_cast<FileInStream*>(p);
    size_t want = *size;
    if (want > s->left)
        want = static_cast<size_t>(s->left);
    *size = 0;
    if (want == 0)
        return SZ_OK;
    const size_t got = std::fread(buf, 1, want, s->file);
    if (got == 0 && std::ferror(s->file)) {
        s->failed = true;
        return SZ_ERROR_READ;
    }
    s->left -= got;
    *size = got;
    return SZ_OK;
}

struct FileOutStream {
    ISeqOutStream vt;
    FILE* file;
};

size_t FileWrite(void* p, const void* buf, size_t size) {
    auto* s = static_cast<FileOutStream*>(p);
    return std::fwrite(buf, 1, size, s->file);
}

int EncodeFile(FILE* in, FILE* out, uint64_t size) {
    CLzmaEncHandle enc = LzmaEnc_Create(&g_alloc);
    if (!enc)
        return kLzmaNoMemory;
    CLzmaEncProps props;
    InitEncoderProps(&props, size);
    SRes res = LzmaEnc_SetProps(enc, &props);
    if (res == SZ_OK)
        res = Standard().result;
    unsigned char header[kLzmaFileHeaderSize];
    if (res == SZ_OK) {
        std::memcpy(header, Standard().bytes, kLzmaPropsSize);
        plat::StoreLe<uint64_t>(header + kLzmaPropsSize, size);
        if (std::fwrite(header, 1, sizeof header, out) != sizeof header)
            res = SZ_ERROR_WRITE;
    }
    if (res == SZ_OK) {
        FileInStream inStream{{FileRead}, in, size, false};
        FileOutStream outStream{{FileWrite}, out};
        res = LzmaEnc_Encode(enc, &outStream.vt, &inStream.vt, nullptr, &g_alloc, &g_alloc);
        // The file became shorter than its size while being read: the stream would not
        // restore to the size written in the header.
        if (res == SZ_OK && inStream.left != 0)
            res = SZ_ERROR_READ;
    }
    LzmaEnc_Destroy(enc, &g_alloc, &g_alloc);
    return res;
}

int DecodeFile(FILE* in, FILE* out) {
    unsigned char header[kLzmaFileHeaderSize];
    if (std::fread(header, 1, sizeof header, in) != sizeof header)
        return kLzmaDataError;
    uint64_t left = plat::LoadLe<uint64_t>(header + kLzmaPropsSize);
    const bool sizeKnown = left != kLzmaUnknownSize;

    // The dictionary is allocated as the properties name it: beyond our cap they are refused.
    CLzmaProps props;
    SRes res = LzmaProps_Decode(&props, header, kLzmaPropsSize);
    if (res != SZ_OK)
        return res;
    if (props.dicSize > kLzmaMaxDictSize)
        return kLzmaUnsupported;

    CLzmaDec state;
    LzmaDec_Construct(&state);
    res = LzmaDec_Allocate(&state, header, kLzmaPropsSize, &g_alloc);
    if (res != SZ_OK)
        return res;
    LzmaDec_Init(&state);

    std::vector<unsigned char> inBuf(kFilePiece), outBuf(kFilePiece);
    size_t inPos = 0, inSize = 0;
    for (;;) {
        if (sizeKnown && left == 0)
            break;
        if (inPos == inSize) {
            inSize = std::fread(inBuf.data(), 1, kFilePiece, in);
            inPos = 0;
            if (inSize == 0 && std::ferror(in)) {
                res = SZ_ERROR_READ;
                break;
            }
        }
        SizeT inProcessed = inSize - inPos;
        SizeT outProcessed = kFilePiece;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        if (sizeKnown && outProcessed >= left) {
            outProcessed = static_cast<SizeT>(left);
            finish = LZMA_FINISH_END;
        }
        ELzmaStatus status;
        res = LzmaDec_DecodeToBuf(&state, outBuf.data(), &outProcessed, inBuf.data() + inPos,
                                  &inProcessed, finish, &status);
        inPos += inProcessed;
        if (sizeKnown)
            left -= outProcessed;
        if (outProcessed != 0 && std::fwrite(outBuf.data(), 1, outProcessed, out) != outProcessed) {
            res = SZ_ERROR_WRITE;
            break;
        }
        if (res != SZ_OK)
            break;
        if (!sizeKnown && status == LZMA_STATUS_FINISHED_WITH_MARK)
            break;
        if (inProcessed == 0 && outProcessed == 0) {
            // No progress: the input has ended before the stream did.
            res = SZ_ERROR_DATA;
            break;
        }
    }
    LzmaDec_Free(&state, &g_alloc);
    return res;
}

}  // namespace

int LzmaDecodeExact(std::vector<unsigned char>& out, size_t size, const unsigned char* src,
                    size_t srcLen, const unsigned char props[kLzmaPropsSize]) {
    out.clear();
    if (!props || (!src && srcLen != 0))
        return kLzmaBadParam;
    if (size == 0)
        return kLzmaOk;
    // The output is the decoder's dictionary (as in the library's one-call decoding): the
    // decoder never wraps around in it, so it may move when it grows between calls.
    CLzmaDec state;
    LzmaDec_Construct(&state);
    SRes res = LzmaDec_AllocateProbs(&state, props, kLzmaPropsSize, &g_alloc);
    if (res != SZ_OK)
        return res;
    LzmaDec_Init(&state);
    size_t inPos = 0;
    for (;;) {
        if (state.dicPos == out.size()) {
            out.resize(out.empty() ? std::min(size, kFirstGrowth) : std::min(size, out.size() * 2));
            state.dic = out.data();
            state.dicBufSize = out.size();
        }
        SizeT inLen = srcLen - inPos;
        ELzmaStatus status;
        res =
            LzmaDec_DecodeToDic(&state, out.size(), src + inPos, &inLen, LZMA_FINISH_ANY, &status);
        inPos += inLen;
        if (res != SZ_OK || state.dicPos == size)
            break;
        if (state.dicPos < out.size()) {
            // The input ended, or the stream did, before the size was reached.
            res = kLzmaInputEnded;
            break;
        }
    }
    out.resize(state.dicPos);
    LzmaDec_FreeProbs(&state, &g_alloc);
    return res;
}

size_t LzmaStreamBound(size_t srcLen) {
    return srcLen + srcLen / 3 + 128;
}

int LzmaEncodeRaw(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                  unsigned char props[kLzmaPropsSize]) {
    if (!dest || !destLen || !props || (!src && srcLen != 0))
        return kLzmaBadParam;
    static const unsigned char kNothing = 0;
    if (!src)
        src = &kNothing;
    if (Standard().result != SZ_OK)
        return Standard().result;
    CLzmaEncProps encProps;
    InitEncoderProps(&encProps, srcLen);
    unsigned char written[kLzmaPropsSize];
    SizeT propsSize = kLzmaPropsSize;
    SizeT outLen = *destLen;
    const SRes res = LzmaEncode(dest, &outLen, src, srcLen, &encProps, written, &propsSize, 0,
                                nullptr, &g_alloc, &g_alloc);
    *destLen = outLen;
    std::memcpy(props, Standard().bytes, kLzmaPropsSize);
    return res;
}

int LzmaDecodeRaw(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                  const unsigned char props[kLzmaPropsSize]) {
    if (!destLen || !srcLen || !props || (!dest && *destLen != 0) || (!src && *srcLen != 0))
        return kLzmaBadParam;
    static unsigned char scratch = 0;
    if (!dest)
        dest = &scratch;  // never written: the room is 0
    ELzmaStatus status;
    SizeT outLen = *destLen, inLen = *srcLen;
    const SRes res = LzmaDecode(dest, &outLen, src, &inLen, props, kLzmaPropsSize, LZMA_FINISH_ANY,
                                &status, &g_alloc);
    *destLen = outLen;
    *srcLen = inLen;
    return res;
}

}  // namespace tivolk

using namespace tivolk;

int TivolkProxy::LzmaCompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                                 size_t srcLen) {
    if (!dest || !destLen)
        return kLzmaBadParam;
    unsigned char props[kLzmaPropsSize];
    const int res = LzmaEncodeRaw(dest, destLen, src, srcLen, props);
    if (res != kLzmaOk)
        return res;
    // The caller's buffer holds 5 bytes more than the room given to the stream.
    std::memcpy(dest + *destLen, props, kLzmaPropsSize);
    *destLen += kLzmaPropsSize;
    return kLzmaOk;
}

int TivolkProxy::LzmaUncompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                                   size_t* srcLen) {
    if (!destLen || !srcLen)
        return kLzmaBadParam;
    if (!src || *srcLen < kLzmaPropsSize) {
        // Too short to hold the property bytes.
        *destLen = 0;
        *srcLen = 0;
        return kLzmaDataError;
    }
    size_t streamLen = *srcLen - kLzmaPropsSize;
    const int res = LzmaDecodeRaw(dest, destLen, src, &streamLen, src + streamLen);
    *srcLen = streamLen;
    return res;
}

int TivolkProxy::LzmaCompressFile(const wchar_t* src, const wchar_t* dest) {
    FilePtr in = OpenPath(src, false);
    if (!in)
        return kLzmaSourceNotOpened;
    struct stat st {};
    if (fstat(fileno(in.get()), &st) != 0)
        return kLzmaSourceNotOpened;
    if (IsSameFile(in.get(), dest))
        return kLzmaDestNotCreated;
    FilePtr out = OpenPath(dest, true);
    if (!out)
        return kLzmaDestNotCreated;
    int res = EncodeFile(in.get(), out.get(), static_cast<uint64_t>(st.st_size));
    if (std::fclose(out.release()) != 0 && res == kLzmaOk)
        res = kLzmaWriteError;
    return res;
}

int TivolkProxy::LzmaUncompressFile(const wchar_t* src, const wchar_t* dest) {
    FilePtr in = OpenPath(src, false);
    if (!in)
        return kLzmaSourceNotOpened;
    if (IsSameFile(in.get(), dest))
        return kLzmaDestNotCreated;
    FilePtr out = OpenPath(dest, true);
    if (!out)
        return kLzmaDestNotCreated;
    int res = DecodeFile(in.get(), out.get());
    if (std::fclose(out.release()) != 0 && res == kLzmaOk)
        res = kLzmaWriteError;
    return res;
}
