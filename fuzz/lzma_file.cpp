// LZMA file form: any file restored (into /dev/null: the decoder's own memory is what counts).
#include <cstddef>
#include <cstdint>

#include "fuzz/Scratch.h"
#include "services/tivolk/TivolkProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzz::ScratchFolder() / "in.lzma";
    fuzz::WriteFile(file, data, size);
    TivolkProxy proxy;
    proxy.LzmaUncompressFile(file.wstring().c_str(), L"/dev/null");
    return 0;
}
