#pragma once
// The digests of the library, for its own components. Every digest is MD5; the renderings
// differ: plain upper-case hex, the transformed check value, and the permuted key.
#include <cstddef>
#include <string>

namespace tivolk {

constexpr size_t kDigestTextRoom = 33;  // 32 hexadecimal characters and a terminating zero

// MD5 of the bytes as 32 upper-case hexadecimal characters.
void Md5HexText(const void* data, size_t length, char* out33);

// The check value of stored blobs: each digest byte b at index i becomes
// t + (t >> 6) modulo 256 with t = i + b * (b + i), printed as upper-case hex.
void CheckDigestText(const void* data, size_t length, char* out33);

// The check value with six pairs of characters exchanged; keys rows and caches.
std::string KeyDigestText(const std::string& text);

}  // namespace tivolk
