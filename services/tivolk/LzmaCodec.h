#pragma once
// LZMA coding shared by the buffer and file operations and the folder packs. Every stream is
// made with the same encoder settings and carries no end marker.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivolk {

// Result codes: the LZMA library's, plus our own two for the file operations.
enum LzmaResult : int {
    kLzmaOk = 0,
    kLzmaDataError = 1,
    kLzmaNoMemory = 2,
    kLzmaUnsupported = 4,
    kLzmaBadParam = 5,
    kLzmaInputEnded = 6,
    kLzmaOutputFull = 7,
    kLzmaReadError = 8,
    kLzmaWriteError = 9,
    kLzmaSourceNotOpened = 18,
    kLzmaDestNotCreated = 19,
};

constexpr size_t kLzmaPropsSize = 5;
constexpr size_t kLzmaFileHeaderSize = 13;  // properties + 64-bit size
constexpr uint64_t kLzmaUnknownSize = ~uint64_t{0};

// The largest dictionary that a file's properties may name (64 MiB, four times what our
// writer states): the file decoder allocates the dictionary as named, so larger ones are
// refused as unsupported properties.
constexpr uint32_t kLzmaMaxDictSize = uint32_t{1} << 26;

// Encodes src into dest (room *destLen) and writes the property bytes into props.
// On success *destLen is the stream length.
int LzmaEncodeRaw(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                  unsigned char props[kLzmaPropsSize]);

// Decodes a stream without end marker into dest. *destLen: in the size to produce, out the
// bytes produced; *srcLen: in the stream length, out the stream bytes consumed. Given more
// room than the stream holds the result is kLzmaInputEnded.
int LzmaDecodeRaw(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                  const unsigned char props[kLzmaPropsSize]);

// Decodes a stream without end marker that must restore exactly size bytes into out. The
// buffer grows with what the stream really delivers, so a size claimed by outside bytes costs
// no memory before the data is there. kLzmaInputEnded when the stream ends early.
int LzmaDecodeExact(std::vector<unsigned char>& out, size_t size, const unsigned char* src,
                    size_t srcLen, const unsigned char props[kLzmaPropsSize]);

// A room for the stream of srcLen bytes that the encoder never exceeds.
size_t LzmaStreamBound(size_t srcLen);

}  // namespace tivolk
