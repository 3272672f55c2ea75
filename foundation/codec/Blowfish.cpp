/*
 * Implements the Blowfish block cipher for two layouts chosen at compile time; a layout decides
 * the initial tables, the mixing formula and the byte order of the halves. Key builds one array of
 * words, the 18 P words followed by four S-boxes of 256, and the block functions only read it. The
 * Blowfish class uses the value cipher layout and owns such an array, so SetKey must succeed
 * before data can be processed. Each 8-byte block is processed on its own, without chaining.
 */
#include "foundation/codec/Blowfish.h"

#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

namespace blowfish_detail {
namespace {

constexpr std::size_t kP = 18;
constexpr std::size_t kWords = Blowfish::kStateWords;

// pi's fractional hexadecimal digits: the published P-array and S-boxes 0 to 3.
constexpr std::uint32_t kPiWords[kWords] = {
#include "foundation/codec/BlowfishPiTables.inc"
};

struct Tables {
    std::uint32_t w[kWords];
};

constexpr Tables PublishedTables() {
    Tables t{};
    for (std::size_t i = 0; i < kWords; ++i)
        t.w[i] = kPiWords[i];
    return t;
}

// The cipher's own initial tables: the published P-array; S0 is published S-box 1 starting at
// its word 2 (words 0 and 1 moved behind word 254, word 255 stays last); S1 is published S-box
// 0; S2 is published S-box 2 starting at its word 4 (words 0 to 3 moved behind word 254, word
// 255 stays last); S3 is published S-box 3.
constexpr Tables VariantTables() {
    Tables t = PublishedTables();
    const std::uint32_t* pub = kPiWords + kP;
    std::uint32_t* s = t.w + kP;
    // Copies box "from" into box "to", turned by shift within the first 255 words. With shift 2,
    // word 0 comes from word 2, word 252 from word 254, word 253 from word 0 and word 254 from
    // word 1. The modulus is 255, not 256, because the last word keeps its place.
    auto rotated = [&](std::size_t to, std::size_t from, std::size_t shift) {
        for (std::size_t i = 0; i < 255; ++i)
            s[to * 256 + i] = pub[from * 256 + (i + shift) % 255];
        s[to * 256 + 255] = pub[from * 256 + 255];
    };
    rotated(0, 1, 2);
    rotated(1, 0, 0);
    rotated(2, 2, 4);
    rotated(3, 3, 0);
    return t;
}

constexpr Tables kPublishedTables = PublishedTables();
constexpr Tables kVariantTables = VariantTables();

template <class Layout>
inline std::uint32_t Mix(const std::uint32_t* state, std::uint32_t x) {
    // The boxes lie one after another behind the P words, and each byte of x, highest first,
    // indexes its own box. For x = 0x01020304 the words read are s[1], s[258], s[515] and s[772].
    const std::uint32_t* s = state + kP;
    const std::uint32_t a = s[x >> 24];
    const std::uint32_t b = s[256 + ((x >> 16) & 0xFF)];
    const std::uint32_t c = s[512 + ((x >> 8) & 0xFF)];
    const std::uint32_t d = s[768 + (x & 0xFF)];
    // The two formulas give different ciphers: with a, b, c and d all 1, the first yields (2 ^ 1)
    // + 1 = 4 and the second 2 ^ 2 = 0.
    if constexpr (Layout::kPublishedMixing) {
        return ((a + b) ^ c) + d;
    } else {
        return (a + b) ^ (c + d);
    }
}

// The 16 rounds, unrolled in pairs so that the halves never swap; Decrypt takes the P words in
// reverse order.
template <class Layout, bool kDecrypt>
inline void Rounds(const std::uint32_t* state, std::uint32_t& left, std::uint32_t& right) {
    auto p = [state](std::size_t i) { return state[kDecrypt ? 17 - i : i]; };
    std::uint32_t l = left ^ p(0);
    std::uint32_t r = right;
#pragma GCC unroll 8
    // Eight passes of two rounds use p(1) to p(16); p(0) is applied before the loop and p(17)
    // after it.
    for (std::size_t i = 1; i < 16; i += 2) {
        r ^= Mix<Layout>(state, l) ^ p(i);
        l ^= Mix<Layout>(state, r) ^ p(i + 1);
    }
    // The halves leave crossed over. This lets the same code undo itself once the P words are
    // taken in reverse.
    left = r ^ p(17);
    right = l;
}

template <class Layout>
inline std::uint32_t Load(const unsigned char* bytes) {
    std::uint32_t w;
    // Copied with memcpy because the buffer need not be aligned for 32-bit words.
    std::memcpy(&w, bytes, 4);
    constexpr bool kNativeBig = std::endian::native == std::endian::big;
    // Swaps only when the layout and the machine disagree: bytes 01 02 03 04 give 0x01020304 in a
    // big-endian layout on either kind of machine.
    if constexpr (Layout::kBigEndianHalves != kNativeBig)
        w = __builtin_bswap32(w);
    return w;
}

template <class Layout>
inline void Store(unsigned char* bytes, std::uint32_t w) {
    constexpr bool kNativeBig = std::endian::native == std::endian::big;
    if constexpr (Layout::kBigEndianHalves != kNativeBig)
        w = __builtin_bswap32(w);
    std::memcpy(bytes, &w, 4);
}

template <class Layout, bool kDecrypt>
void Blocks(const std::uint32_t* state, const unsigned char* src, unsigned char* dst,
            std::size_t blocks) {
    for (std::size_t n = 0; n < blocks; ++n, src += 8, dst += 8) {
        // Both halves are read before anything is written, so src and dst may be the same buffer.
        std::uint32_t l = Load<Layout>(src);
        std::uint32_t r = Load<Layout>(src + 4);
        Rounds<Layout, kDecrypt>(state, l, r);
        Store<Layout>(dst, l);
        Store<Layout>(dst + 4, r);
    }
}

}  // namespace

template <class Layout>
void Engine<Layout>::Key(std::uint32_t* state, const unsigned char* key, std::size_t length) {
    const Tables& init = Layout::kPublishedSboxOrder ? kPublishedTables : kVariantTables;
    std::memcpy(state, init.w, sizeof init.w);
    // An empty key is accepted: the key pointer is not read, and the schedule below runs on the
    // plain initial tables.
    if (length > 0) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < kP; ++i) {
            std::uint32_t w = 0;
            for (int j = 0; j < 4; ++j) {
                // Key bytes enter highest first in both layouts and start over at the end of the
                // key: "abc" gives the words "abca", "bcab" and so on. The 18 words take 72 bytes,
                // so bytes of a longer key beyond that have no effect.
                w = (w << 8) | key[k];
                k = k + 1 == length ? 0 : k + 1;
            }
            state[i] ^= w;
        }
    }
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    // Starts from a zero block and enciphers its own output again and again. Each result replaces
    // two words of the state that the next step already uses, so the steps must run in this order.
    for (std::size_t i = 0; i < kWords; i += 2) {
        Rounds<Layout, false>(state, l, r);
        state[i] = l;
        state[i + 1] = r;
    }
}

template <class Layout>
void Engine<Layout>::EncryptBlocks(const std::uint32_t* state, const unsigned char* src,
                                   unsigned char* dst, std::size_t blocks) {
    Blocks<Layout, false>(state, src, dst, blocks);
}

template <class Layout>
void Engine<Layout>::DecryptBlocks(const std::uint32_t* state, const unsigned char* src,
                                   unsigned char* dst, std::size_t blocks) {
    Blocks<Layout, true>(state, src, dst, blocks);
}

// The member templates are defined only in this source file, so other sources can link to just
// these two layouts.
template struct Engine<ValueCipherLayout>;
template struct Engine<StandardBlowfishLayout>;

}  // namespace blowfish_detail

namespace {

using ValueCipherEngine = blowfish_detail::Engine<blowfish_detail::ValueCipherLayout>;

// Validates a call of Encrypt or Decrypt; false when there is nothing to do.
bool CheckCall(int length, bool keyed) {
    // The order of the checks matters: length 12 throws even without a key, 0 and -8 return
    // quietly even without a key, and 8 without a key throws logic_error.
    if (length % Blowfish::kBlockSize != 0)
        throw std::invalid_argument("Length must be 8 times");
    if (length <= 0)
        return false;
    if (!keyed)
        throw std::logic_error("Blowfish used before SetKey");
    return true;
}

}  // namespace

Blowfish::Blowfish(const Blowfish& other) {
    *this = other;
}

Blowfish& Blowfish::operator=(const Blowfish& other) {
    if (this != &other) {
        // The copy is complete before state_ is replaced, so a failed allocation leaves the old
        // key in place. Copying from an object without a key removes the key here.
        std::unique_ptr<std::uint32_t[]> copy;
        if (other.state_) {
            copy = std::make_unique_for_overwrite<std::uint32_t[]>(kStateWords);
            std::memcpy(copy.get(), other.state_.get(), kStateWords * sizeof(std::uint32_t));
        }
        state_ = std::move(copy);
    }
    return *this;
}

bool Blowfish::SetKey(const char* key) {
    const char* text = key ? key : "";
    // The length ends at the first NUL; a key containing zero bytes needs the overload with a
    // length.
    return SetKey(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

bool Blowfish::SetKey(const unsigned char* key, std::size_t length) {
    // The old key goes first, so after a false return the object has no key and Encrypt and
    // Decrypt throw for any block.
    state_.reset();
    std::unique_ptr<std::uint32_t[]> state(new (std::nothrow) std::uint32_t[kStateWords]);
    if (!state)
        return false;
    ValueCipherEngine::Key(state.get(), key, length);
    state_ = std::move(state);
    return true;
}

void Blowfish::Encrypt(int length, const unsigned char* src, unsigned char* dst) const {
    if (CheckCall(length, state_ != nullptr))
        ValueCipherEngine::EncryptBlocks(state_.get(), src, dst,
                                         static_cast<std::size_t>(length) / 8);
}

void Blowfish::Decrypt(int length, const unsigned char* src, unsigned char* dst) const {
    if (CheckCall(length, state_ != nullptr))
        ValueCipherEngine::DecryptBlocks(state_.get(), src, dst,
                                         static_cast<std::size_t>(length) / 8);
}

std::string BlowfishPad(std::string_view text) {
    std::string padded(text);
    // The fill is zero bytes, which BlowfishUnpad relies on to find the end of the text.
    padded.resize(BlowfishPaddedLength(text.size()), '\0');
    return padded;
}

std::string BlowfishUnpad(const unsigned char* data, std::size_t length) {
    if (!data)
        return {};
    const auto* begin = reinterpret_cast<const char*>(data);
    // Cuts at the first zero byte, so a text with a NUL inside comes back shortened: "ab", NUL,
    // "cd" returns "ab". Without a zero byte all length bytes are the text.
    const void* zero = std::memchr(begin, 0, length);
    return std::string(begin, zero ? static_cast<const char*>(zero) : begin + length);
}
