// Encrypted side files: any side file mapped to its name and restored, under its stored name
// and under a name of the caller's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Scratch.h"
#include "services/tivolk/TivolkProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TivolkProxy proxy;
    static BfStoreHandle* store = proxy.BfStoreCreate();
    const std::filesystem::path folder = fuzz::FreshFolder("side");
    const std::filesystem::path file = folder / "in.bf";
    fuzz::WriteFile(file, data, size);
    std::wstring name;
    proxy.BfMapName(file.wstring().c_str(), &name, false);
    std::wstring stored;
    proxy.BfDecryptFile(store, file.wstring().c_str(), &stored);
    std::wstring chosen = (folder / "chosen.out").wstring();
    proxy.BfDecryptFile(store, file.wstring().c_str(), &chosen);
    return 0;
}
