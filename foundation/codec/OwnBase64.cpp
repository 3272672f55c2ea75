/*
 * Turns bytes into groups of four symbols and back, for caller-supplied buffers and for
 * std::string. Decoding takes two steps: CheckText validates the text as far as an accepted pad
 * and yields the number of symbols, then Decode looks up that many without checking them again.
 * Decode must therefore run only on a count that CheckText accepted. The reverse table is built
 * from the alphabet at compile time, so the two directions cannot drift apart.
 */
#include "foundation/codec/OwnBase64.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The 64 digit symbols in value order, then the pad symbol.
constexpr char kAlphabet[] = "Tq7m@Rk2Wx9Lb$Fe3Nc?Pu8Vg0Ya5Hs1Dj4Ko6MwIySrAhBtCdEfGiJlOnQpUvXzZ";
static_assert(sizeof(kAlphabet) == 66);

constexpr unsigned char kNotSymbol = 0xFF;
constexpr unsigned char kPad = 64;

// Byte value -> digit value; kPad for the pad symbol, kNotSymbol for every other byte.
constexpr std::array<unsigned char, 256> MakeReverseTable() {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table)
        entry = kNotSymbol;
    for (int i = 0; i < 65; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<unsigned char, 256> kReverse = MakeReverseTable();

// A symbol listed twice would keep only its later value in kReverse and the earlier digit would
// decode wrongly; this check makes such an edit fail to compile.
constexpr bool EverySymbolDistinct() {
    for (int i = 0; i < 65; ++i) {
        if (kReverse[static_cast<unsigned char>(kAlphabet[i])] != i)
            return false;
    }
    return true;
}

static_assert(EverySymbolDistinct());
static_assert(kReverse['T'] == 0 && kReverse['z'] == 63 && kReverse['Z'] == kPad);
static_assert(kReverse['='] == kNotSymbol && kReverse[0x80] == kNotSymbol);

size_t EncodedLength(size_t n) {
    return (n + 2) / 3 * 4;
}

// out needs EncodedLength(n) + 1 bytes. The bytes 01 02 03 give the digits 0, 16, 8 and 3, written
// as T3Wm.
size_t Encode(char* out, const unsigned char* in, size_t n) {
    const char* a = kAlphabet;
    char* o = out;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        *o++ = a[b0 >> 2];
        *o++ = a[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = a[((b1 & 15) << 2) | (b2 >> 6)];
        *o++ = a[b2 & 63];
    }
    if (n - i == 1) {
        unsigned b0 = in[i];
        *o++ = a[b0 >> 2];
        *o++ = a[(b0 & 3) << 4];
        *o++ = a[kPad];
        *o++ = a[kPad];
    } else if (n - i == 2) {
        unsigned b0 = in[i], b1 = in[i + 1];
        *o++ = a[b0 >> 2];
        *o++ = a[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = a[(b1 & 15) << 2];
        *o++ = a[kPad];
    }
    *o = '\0';
    return static_cast<size_t>(o - out);
}

// Number of symbols to decode (the position of an accepted pad, else length), or -1 when
// the text is refused. Symbols after an accepted pad are not looked at.
ptrdiff_t CheckText(const unsigned char* text, size_t length) {
    if (length % 4 != 0)
        return -1;
    for (size_t i = 0; i < length; ++i) {
        unsigned char v = kReverse[text[i]];
        if (v == kNotSymbol)
            return -1;
        // The pad may stand third or fourth in the last group, so the count modulo 4 is then 2 or
        // 3, never 1, which could not hold a whole byte.
        if (v == kPad)
            return length - i <= 2 ? static_cast<ptrdiff_t>(i) : -1;
    }
    return static_cast<ptrdiff_t>(length);
}

size_t Decode(unsigned char* out, const unsigned char* text, size_t symbols) {
    unsigned char* o = out;
    size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        unsigned v = (unsigned{kReverse[text[i]]} << 18) | (unsigned{kReverse[text[i + 1]]} << 12) |
                     (unsigned{kReverse[text[i + 2]]} << 6) | kReverse[text[i + 3]];
        *o++ = static_cast<unsigned char>(v >> 16);
        *o++ = static_cast<unsigned char>(v >> 8);
        *o++ = static_cast<unsigned char>(v);
    }
    // A final group cut short by a pad: its complete bytes only.
    unsigned acc = 0;
    // Two symbols carry 12 bits and give one byte; three carry 18 and give two. The 4 or 2 bits
    // left over are dropped without being checked.
    int bits = 0;
    for (; i < symbols; ++i) {
        acc = (acc << 6) | kReverse[text[i]];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = static_cast<unsigned char>(acc >> bits);
        }
    }
    *o = 0;
    return static_cast<size_t>(o - out);
}

}  // namespace

int OwnBase64EncodeBuf(char* out, const unsigned char* in, int n) {
    if (!out)
        return 0;
    // Encoding grows the data by a third, so the length is compared with INT_MAX to keep the
    // returned count representable.
    if (n <= 0 || !in || EncodedLength(static_cast<size_t>(n)) > INT_MAX) {
        *out = '\0';
        return 0;
    }
    return static_cast<int>(Encode(out, in, static_cast<size_t>(n)));
}

std::string OwnBase64Encode(const std::string& bytes) {
    std::string out(EncodedLength(bytes.size()), '\0');
    // Encode writes its terminator onto the string's own terminating zero.
    Encode(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return out;
}

// A refused text leaves out untouched; an accepted empty text writes the zero byte and also
// returns 0.
int OwnBase64DecodeBuf(unsigned char* out, const char* text, int length) {
    if (!out || !text || length < 0)
        return 0;
    auto* symbols = reinterpret_cast<const unsigned char*>(text);
    ptrdiff_t count = CheckText(symbols, static_cast<size_t>(length));
    if (count < 0)
        return 0;
    return static_cast<int>(Decode(out, symbols, static_cast<size_t>(count)));
}

std::string OwnBase64Decode(const std::string& text) {
    auto* symbols = reinterpret_cast<const unsigned char*>(text.data());
    ptrdiff_t count = CheckText(symbols, text.size());
    if (text.empty() || count < 0)
        return {};
    // Whole groups need 3 bytes each, the tail at most 2 and the terminator 1. A count of 7 gives
    // 7 bytes of room for 5 decoded bytes and the zero.
    std::vector<unsigned char> buffer(static_cast<size_t>(count) / 4 * 3 + 4);
    size_t n = Decode(buffer.data(), symbols, static_cast<size_t>(count));
    const char* bytes = reinterpret_cast<const char*>(buffer.data());
    return std::string(bytes, strnlen(bytes, n));
}
