#pragma once
// Folder pack files: a folder (or one file) with everything below it, its file contents back
// to back and its structure as a node tree, compressed as one LZMA buffer.
#include <cstdint>

namespace tivolk {

// The largest uncompressed pack that is written or read (200 MiB).
constexpr uint32_t kPackSizeLimit = 209715200;

}  // namespace tivolk
