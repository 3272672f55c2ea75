// Folder packs: any pack file unpacked into a fresh folder. Retries keep their real pauses,
// so a pack that makes the reader retry in vain shows as a slow input.
#include <cstddef>
#include <cstdint>

#include "fuzz/Scratch.h"
#include "services/tivolk/TivolkProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path folder = fuzz::FreshFolder("pack");
    const std::filesystem::path file = folder / "in.pack";
    fuzz::WriteFile(file, data, size);
    TivolkProxy proxy;
    proxy.UnpackFolder(file.wstring().c_str(), (folder / "out").wstring().c_str());
    return 0;
}
