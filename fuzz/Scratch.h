#pragma once
// What the fuzz targets and the seed maker share: the form of the inputs that carry more than
// the reader's bytes, and a scratch folder for the readers that take files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// The password of the zip targets' archives, with which the seed maker writes them.
inline constexpr char kZipPassword[] = "seven plus five";

// A cipher input: its first byte names how many of the following bytes key the cipher
// (modulo kMaxKeyBytes + 1); the rest is the enciphered buffer.
inline constexpr size_t kMaxKeyBytes = 56;

// An LZMA buffer input: its first two bytes (little-endian) times kRoomUnit are the room
// given for the restored bytes; the rest is the buffer form (stream, then properties).
inline constexpr size_t kRoomUnit = 16;

// A folder of this process, made on first use and removed with what it holds at exit.
const std::filesystem::path& ScratchFolder();

// A fresh, empty folder of that name in the scratch folder.
std::filesystem::path FreshFolder(const char* name);

// Writes the bytes into the file, replacing it.
void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size);

// Ends the process with the message on standard error: a round trip that lost or changed
// what its reader took is a fault as real as a crash.
[[noreturn]] void Fault(const char* target, const std::string& what);

// Where two texts part: the offset and a few bytes of each from there, escaped.
std::string Difference(const std::string& a, const std::string& b);

}  // namespace fuzz
