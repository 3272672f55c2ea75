// Cipher input: rule files deciphered, and buffers under a key of the input's choosing, which
// encipher back to what they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "foundation/codec/Blowfish.h"
#include "foundation/records/RuleText.h"
#include "fuzz/Scratch.h"

// Runs the whole input through DecryptRuleText, then reads the same bytes again as a key-length
// byte, the key and a buffer that must survive Decrypt followed by Encrypt.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string whole(reinterpret_cast<const char*>(data), size);
    try {
        if (DecryptRuleText(whole).size() > size)
            std::abort();
    } catch (const std::exception& e) {
        if (std::strcmp(e.what(), "Length must be 8 times") != 0)
            std::abort();
    }

    // The cap at size - 1 keeps the key inside the input; a one-byte input gives an empty key and
    // an empty buffer.
    const size_t keyBytes = std::min<size_t>(data[0] % (fuzz::kMaxKeyBytes + 1), size - 1);
    Blowfish cipher;
    if (!cipher.SetKey(data + 1, keyBytes))
        return 0;
    const uint8_t* buffer = data + 1 + keyBytes;
    // Rounds down to whole 8-byte blocks: 21 bytes left give 16, and the last 5 go unused.
    const size_t length = (size - 1 - keyBytes) & ~size_t{7};
    std::vector<unsigned char> plain(length), back(length);
    cipher.Decrypt(static_cast<int>(length), buffer, plain.data());
    cipher.Encrypt(static_cast<int>(length), plain.data(), back.data());
    if (!std::equal(back.begin(), back.end(), buffer))
        std::abort();
    return 0;
}
