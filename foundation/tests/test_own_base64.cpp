/*
 * Checks a base64 variant that uses the standard bit layout with its own 64 symbols and its own
 * pad, 'Z'. Expected texts come from standard base64 rewritten symbol by symbol, and round trips
 * over pseudo-random bytes cover the other lengths. The string functions and the buffer functions
 * are tested side by side because they treat zero bytes and refusals differently.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/codec/OwnBase64.h"
#include "platform/runtime/crt_rand.h"

namespace {

// A symbol's position is its 6-bit value; the 65th character is the pad and stands where '='
// stands in std64.
const char kAlphabet[] = "Tq7m@Rk2Wx9Lb$Fe3Nc?Pu8Vg0Ya5Hs1Dj4Ko6MwIySrAhBtCdEfGiJlOnQpUvXzZ";

// Standard base64 text rewritten symbol by symbol into the own alphabet.
std::string FromStandard(const std::string& standard) {
    const std::string std64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    std::string out;
    for (char c : standard)
        out += kAlphabet[std64.find(c)];
    return out;
}

// Zero bytes are left out for the string decoder, which stops its result at the first one.
std::string RandomBytes(size_t n, bool allowZero) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        int b = crt_rand() % 256;
        if (!allowZero && b == 0)
            b = 1;
        s += static_cast<char>(b);
    }
    return s;
}

}  // namespace

TEST(OwnBase64, EncodesWithTheStandardLayoutAndOwnAlphabet) {
    // Standard base64 gives "YWJj", the values 24, 22, 9 and 35, which are g, 8, x and K in the
    // own alphabet.
    EXPECT_EQ(OwnBase64Encode("abc"), "g8xK");
    // The known vectors of standard base64, in the own alphabet.
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (auto& v : vectors) {
        SCOPED_TRACE(v[0]);
        const std::string expected = FromStandard(v[1]);
        EXPECT_EQ(OwnBase64Encode(v[0]), expected);
        EXPECT_EQ(OwnBase64Decode(expected), v[0]);

        char buf[32];
        int n = static_cast<int>(std::strlen(v[0]));
        EXPECT_EQ(OwnBase64EncodeBuf(buf, reinterpret_cast<const unsigned char*>(v[0]), n),
                  static_cast<int>(expected.size()));
        EXPECT_EQ(std::string(buf), expected);  // terminated
    }
}

TEST(OwnBase64, RefusedTextsGiveZeroAndWriteNothing) {
    const std::string valid = OwnBase64Encode("hello!");  // 8 symbols, no pad
    // The bytes 0x80 and 0xFF are negative where char is signed, so they also test how the decoder
    // looks symbols up. '=' is refused because it is not the pad here.
    const std::string cases[] = {
        valid.substr(0, 6),            // length not a multiple of 4
        "ZZZZ",                        // pad first
        "TZZZ",                        // pad with more than one symbol after it
        OwnBase64Encode("a") + valid,  // pad inside the text
        valid.substr(0, 3) + " " + valid.substr(4),
        valid.substr(0, 7) + "\x80",
        valid.substr(0, 7) + "\xFF",
        valid.substr(0, 7) + "=",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The 0xAA filling shows any write, even one made before the bad symbol at the end was
        // reached.
        std::vector<unsigned char> out(64, 0xAA);
        EXPECT_EQ(OwnBase64DecodeBuf(out.data(), text.data(), static_cast<int>(text.size())), 0);
        EXPECT_EQ(out, std::vector<unsigned char>(64, 0xAA));
        EXPECT_EQ(OwnBase64Decode(text), "");
    }
    unsigned char out[4];
    // Empty input also gives 0, so the return value alone does not tell it from a refused text.
    EXPECT_EQ(OwnBase64DecodeBuf(out, "", 0), 0);
    EXPECT_EQ(OwnBase64Decode(""), "");
}

TEST(OwnBase64, PadsShortenTheLastGroup) {
    unsigned char out[32];
    const std::string onePad = OwnBase64Encode("12345");
    ASSERT_EQ(onePad.back(), 'Z');
    EXPECT_EQ(OwnBase64DecodeBuf(out, onePad.data(), static_cast<int>(onePad.size())), 5);
    // The array starts uninitialised, so this zero was written by the decoder: the output needs
    // room for one byte more than the returned length.
    EXPECT_EQ(out[5], 0);
    const std::string twoPads = OwnBase64Encode("1234");
    EXPECT_EQ(OwnBase64DecodeBuf(out, twoPads.data(), static_cast<int>(twoPads.size())), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "1234");
}

TEST(OwnBase64, ZeroBytesEndTheTextDecoderButNotTheBufferDecoder) {
    // The explicit length keeps the bytes after the zero, which a plain literal would lose.
    const std::string bytes("ab\0cd", 5);
    char text[16];
    ASSERT_EQ(OwnBase64EncodeBuf(text, reinterpret_cast<const unsigned char*>(bytes.data()), 5), 8);
    // The string encoder takes the whole string, zero included; only the string decoder cuts at
    // it.
    EXPECT_EQ(OwnBase64Encode(bytes), text);
    EXPECT_EQ(OwnBase64Decode(text), "ab");
    unsigned char out[16];
    ASSERT_EQ(OwnBase64DecodeBuf(out, text, 8), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), bytes);
}

TEST(OwnBase64, EncodeAndDecodeAreExactInverses) {
    // A fixed seed makes the same bytes come up on each run.
    crt_srand(99);
    for (size_t n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        const std::string text = RandomBytes(n, false);
        EXPECT_EQ(OwnBase64Decode(OwnBase64Encode(text)), text);

        const std::string raw = RandomBytes(n, true);
        // Each started group of 3 bytes takes 4 symbols, plus a terminator: 4 bytes need 4 * 2 + 1
        // = 9 places.
        std::vector<char> encoded(4 * ((n + 2) / 3) + 1);
        std::vector<unsigned char> decoded(n + 1);
        int symbols =
            OwnBase64EncodeBuf(encoded.data(), reinterpret_cast<const unsigned char*>(raw.data()),
                               static_cast<int>(n));
        ASSERT_EQ(symbols, static_cast<int>(4 * ((n + 2) / 3)));
        ASSERT_EQ(OwnBase64DecodeBuf(decoded.data(), encoded.data(), symbols), static_cast<int>(n));
        EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + n), raw);
    }
    // All 255 nonzero byte values fill 85 whole groups, so this text has no pad.
    std::string every;
    for (int b = 1; b < 256; ++b)
        every += static_cast<char>(b);
    EXPECT_EQ(OwnBase64Decode(OwnBase64Encode(every)), every);
}
