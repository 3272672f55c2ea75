// LZMA buffer form: any buffer restored into a room of the input's choosing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/Scratch.h"
#include "services/tivolk/TivolkProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t room = (size_t{data[0]} | size_t{data[1]} << 8) * fuzz::kRoomUnit;
    std::vector<unsigned char> out(room);
    size_t produced = room;
    size_t consumed = size - 2;
    TivolkProxy proxy;
    proxy.LzmaUncompressBuf(out.data(), &produced, data + 2, &consumed);
    if (produced > room || consumed > size - 2)
        std::abort();
    return 0;
}
