// The own base64 form: any text decoded; what decodes is encoded and decodes back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/codec/OwnBase64.h"

// Decodes the input in buffer and string form, but carries only the buffer form's bytes into the
// encode and second decode, where a differing count or byte aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    // Three bytes for four symbols, plus one: 10 symbols give room for 8, so n may be at most 7.
    std::vector<unsigned char> bytes(3 * size / 4 + 1);
    const int n = OwnBase64DecodeBuf(bytes.data(), text, length);
    if (n < 0 || static_cast<size_t>(n) + 1 > bytes.size())
        std::abort();
    OwnBase64Decode(std::string(text, size));

    // Four symbols per started group of three, plus one: n = 7 gives 13.
    std::vector<char> encoded(4 * ((static_cast<size_t>(n) + 2) / 3) + 1);
    const int symbols = OwnBase64EncodeBuf(encoded.data(), bytes.data(), n);
    std::vector<unsigned char> again(3 * static_cast<size_t>(symbols) / 4 + 1);
    if (OwnBase64DecodeBuf(again.data(), encoded.data(), symbols) != n ||
        !std::equal(bytes.begin(), bytes.begin() + n, again.begin()))
        std::abort();
    return 0;
}
