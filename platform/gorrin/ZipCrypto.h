#pragma once
// Traditional zip encryption (the stream cipher of the zip application note): three keys
// driven by the password and by every plain byte. An encrypted entry's data starts with a
// 12-byte header whose last byte repeats the high byte of the entry's checksum, so a wrong
// password shows before any data is read.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace gorrin {

constexpr int kEncryptionHeaderSize = 12;

class ZipCryptoKeys {
public:
    explicit ZipCryptoKeys(const char* password) : table_(get_crc_table()) {
        for (const char* p = password; p && *p; ++p) {
            Update(static_cast<uint8_t>(*p));
        }
    }

    uint8_t Decrypt(uint8_t cipher) {
        const uint8_t plain = cipher ^ StreamByte();
        Update(plain);
        return plain;
    }
    uint8_t Encrypt(uint8_t plain) {
        const uint8_t cipher = plain ^ StreamByte();
        Update(plain);
        return cipher;
    }
    void Decrypt(uint8_t* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            bytes[i] = Decrypt(bytes[i]);
        }
    }
    void Encrypt(uint8_t* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            bytes[i] = Encrypt(bytes[i]);
        }
    }

private:
    uint8_t StreamByte() const {
        const uint32_t t = (k2_ & 0xFFFF) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    uint32_t Crc(uint32_t crc, uint8_t byte) const {
        return static_cast<uint32_t>(table_[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
    }
    void Update(uint8_t plain) {
        k0_ = Crc(k0_, plain);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
        k2_ = Crc(k2_, static_cast<uint8_t>(k1_ >> 24));
    }

    const z_crc_t* table_;
    uint32_t k0_ = 305419896u;
    uint32_t k1_ = 591751049u;
    uint32_t k2_ = 878082192u;
};

}  // namespace gorrin
