/*
 * Turns a value into its stored text and back; useB picks the key object, so reading needs the
 * flag used for writing.
 */
#include "app/library/ValueCipher.h"

#include <vector>

#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"

ValueCipher::ValueCipher() {
    a_.SetKey(kValueTableKey);
    a_.SetKey(kInstallationValueKey);
    b_.SetKey(kValueTableKey);
}

std::string ValueCipher::EncryptValue(const std::string& text, bool useB) const {
    std::string bytes = BlowfishPad(text);
    // An empty text pads to no bytes; one zero block gives it a stored form that DecryptValue
    // accepts.
    if (bytes.empty())
        bytes.assign(Blowfish::kBlockSize, '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    (useB ? b_ : a_).Encrypt(static_cast<int>(bytes.size()), data, data);
    return OwnBase64Encode(bytes);
}

std::string ValueCipher::DecryptValue(const std::string& stored, bool useB) const {
    // Checked first, to bound the buffer below and keep the size within int.
    if (stored.size() > kMaxStoredChars)
        throw std::runtime_error("stored value too long");
    if (stored.empty())
        throw std::runtime_error("empty stored value");
    // The buffer decoder: the enciphered bytes may hold zero bytes.
    std::vector<unsigned char> bytes(stored.size() / 4 * 3 + 4);
    // Eleven characters get 11 / 4 * 3 + 4 = 10 bytes of room, the 4 covering an incomplete last
    // group.
    const int n = OwnBase64DecodeBuf(bytes.data(), stored.data(), static_cast<int>(stored.size()));
    if (n <= 0)
        throw std::runtime_error("not an own base64 text");
    (useB ? b_ : a_).Decrypt(n, bytes.data(), bytes.data());
    return BlowfishUnpad(bytes.data(), static_cast<size_t>(n));
}
