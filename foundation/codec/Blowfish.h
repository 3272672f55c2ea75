#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The program's value cipher: a 64-bit Feistel cipher with Blowfish's structure, key schedule
// and sizes, but with its own initial S-boxes, its own mixing function
// F(x) = (S0[a] + S1[b]) ^ (S2[c] + S3[d]) and little-endian block halves. Every value stored
// or sent enciphered depends on these details, so they never change.
//
// A Blowfish object holds one keyed state and enciphers or deciphers buffers in ECB mode over
// 8-byte blocks. A keyed object is read-only while enciphering and may be shared by threads;
// SetKey must not run while another thread uses the object.
class Blowfish {
public:
    static constexpr int kBlockSize = 8;
    // 18 P words followed by the four S-boxes of 256 words.
    static constexpr std::size_t kStateWords = 18 + 4 * 256;

    Blowfish() = default;
    Blowfish(const Blowfish& other);
    Blowfish& operator=(const Blowfish& other);
    Blowfish(Blowfish&&) noexcept = default;
    Blowfish& operator=(Blowfish&&) noexcept = default;
    ~Blowfish() = default;

    // (Re)keys the object from the bytes of a zero-terminated text (a null pointer is an empty
    // key); any previous state is dropped first, so only the last key counts. False only when
    // the state cannot be allocated, which leaves the object unkeyed.
    bool SetKey(const char* key);
    bool SetKey(const unsigned char* key, std::size_t length);
    bool IsKeyed() const { return state_ != nullptr; }

    // ECB over length bytes; src and dst may be the same buffer. A length that is not a multiple
    // of 8 throws a std::exception whose what() is "Length must be 8 times" before anything is
    // written; a length of 0 or less does nothing. Using an unkeyed object throws
    // std::logic_error.
    void Encrypt(int length, const unsigned char* src, unsigned char* dst) const;
    void Decrypt(int length, const unsigned char* src, unsigned char* dst) const;

private:
    std::unique_ptr<std::uint32_t[]> state_;
};

// Length of a text of n bytes once filled with zero bytes to a whole number of blocks
// (0 stays 0).
constexpr std::size_t BlowfishPaddedLength(std::size_t n) {
    return n == 0 ? 0 : ((n - 1) & ~std::size_t{7}) + 8;
}

// The text's bytes followed by zero bytes up to BlowfishPaddedLength(text.size()).
std::string BlowfishPad(std::string_view text);

// A deciphered text: the bytes up to the first zero byte, never past length.
std::string BlowfishUnpad(const unsigned char* data, std::size_t length);

namespace blowfish_detail {

// The cipher core, parameterised so that tests can run the same code with the published
// Blowfish tables, mixing function and big-endian halves against published test vectors.
struct ValueCipherLayout {
    static constexpr bool kPublishedSboxOrder = false;
    static constexpr bool kPublishedMixing = false;
    static constexpr bool kBigEndianHalves = false;
};
struct StandardBlowfishLayout {
    static constexpr bool kPublishedSboxOrder = true;
    static constexpr bool kPublishedMixing = true;
    static constexpr bool kBigEndianHalves = true;
};

template <class Layout>
struct Engine {
    // Fills state (Blowfish::kStateWords words) from the initial tables and the key.
    static void Key(std::uint32_t* state, const unsigned char* key, std::size_t length);
    static void EncryptBlocks(const std::uint32_t* state, const unsigned char* src,
                              unsigned char* dst, std::size_t blocks);
    static void DecryptBlocks(const std::uint32_t* state, const unsigned char* src,
                              unsigned char* dst, std::size_t blocks);
};

extern template struct Engine<ValueCipherLayout>;
extern template struct Engine<StandardBlowfishLayout>;

}  // namespace blowfish_detail
