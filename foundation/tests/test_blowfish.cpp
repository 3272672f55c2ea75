/*
 * Checks the Blowfish code at two levels: the bare engine with the standard layout against
 * published vectors, and the Blowfish class with the program's own variant against fixed answers.
 * The helpers build byte vectors from hex, text or a pattern, key an object and encrypt, so most
 * tests come down to comparing two vectors. An object must be given a key before it can cipher,
 * and lengths must be multiples of 8. The remaining tests pin down those rules, the handling of
 * keys and the zero padding that fits a text to whole blocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Two digits make one byte, so "4EF9" gives 0x4E and 0xF9. A single digit left at the end is
// ignored, and stoi throws on a pair that does not start with a hex digit.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Since 37 is odd, the values repeat only after 256 bytes: 11, 48, 85 and so on, with index 7
// giving 270, stored as 14. Blocks within that span therefore differ, and a swapped or repeated
// block would show.
Bytes Pattern(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i * 37 + 11);
    return out;
}

// The output is exactly as long as the input. Nothing is padded here, so a plain text that is not
// a multiple of 8 bytes makes Encrypt throw.
Bytes Encrypted(const Blowfish& bf, const Bytes& plain) {
    Bytes out(plain.size());
    bf.Encrypt(static_cast<int>(plain.size()), plain.data(), out.data());
    return out;
}

Blowfish Keyed(const char* key) {
    Blowfish bf;
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns an object.
    EXPECT_TRUE(bf.SetKey(key));
    return bf;
}

}  // namespace

// The cipher core run with the published tables, mixing function and big-endian halves must
// reproduce published Blowfish vectors: this checks the pi tables, the key schedule and the
// round structure that the program's own variant shares.
TEST(Blowfish, PublishedParametersReproducePublishedVectors) {
    using Engine = blowfish_detail::Engine<blowfish_detail::StandardBlowfishLayout>;
    struct Case {
        Bytes key, plain;
        std::string cipher;
    };
    const Case cases[] = {
        {FromHex("0000000000000000"), FromHex("0000000000000000"), "4EF997456198DD78"},
        {FromHex("FFFFFFFFFFFFFFFF"), FromHex("FFFFFFFFFFFFFFFF"), "51866FD5B85ECB8A"},
        {FromHex("3000000000000000"), FromHex("1000000000000001"), "7D856F9A613063F2"},
        {FromHex("FEDCBA9876543210"), FromHex("0123456789ABCDEF"), "0ACEAB0FC6A0A28D"},
        {Text("abcdefghijklmnopqrstuvwxyz"), Text("BLOWFISH"), "324ED0FEF413A203"},
    };
    // One array serves all cases, so Key must overwrite everything the previous key left in it.
    std::vector<std::uint32_t> state(Blowfish::kStateWords);
    for (const Case& c : cases) {
        Engine::Key(state.data(), c.key.data(), c.key.size());
        Bytes out(8), back(8);
        // The last argument counts blocks, not bytes: 1 stands for the 8 bytes of out.
        Engine::EncryptBlocks(state.data(), c.plain.data(), out.data(), 1);
        EXPECT_EQ(out, FromHex(c.cipher)) << c.cipher;
        Engine::DecryptBlocks(state.data(), out.data(), back.data(), 1);
        EXPECT_EQ(back, c.plain) << c.cipher;
    }
}

// Known answers of the program's own variant: stored and sent values depend on them. The
// zero block under the published cipher with the same key would give another result.
TEST(Blowfish, VariantKnownAnswersForTheFixedKeys) {
    struct Case {
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {kGlobalTableKey, "157544D35A47EAFB2EBB47CB6C7AB85D"},
        {kMapTableKey, "7D02B74D7B8C14DA7E5B5D1AC70016C5"},
        {kSampleTableKey, "0180843DDCCA3D7D535EE9D32BD1F8EA"},
        {kRuleFileKey, "D793ADB83AEE9365811B8483CF8F29D8"},
        {kServiceFrameKey, "7023740DE0C8EB61CF6D0FE51DFF5B42"},
    };
    // The plain text is a zero block followed by the 8 bytes of "Varnel12". Each answer therefore
    // has 32 hex digits, and the first 16 belong to the zero block alone.
    Bytes plain(8, 0);
    const Bytes tail = Text("Varnel12");
    plain.insert(plain.end(), tail.begin(), tail.end());
    for (const Case& c : cases) {
        Blowfish bf = Keyed(c.key);
        EXPECT_EQ(Encrypted(bf, plain), FromHex(c.cipher)) << c.cipher;
    }
}

TEST(Blowfish, RoundTripInPlaceAndBlockwise) {
    Blowfish bf = Keyed(kServiceFrameKey);
    for (size_t length : {8u, 16u, 1024u}) {
        const Bytes plain = Pattern(length);
        const Bytes cipher = Encrypted(bf, plain);
        EXPECT_NE(cipher, plain);

        Bytes inPlace = plain;
        // Source and target are the same buffer, so the cipher must read a whole block before it
        // writes that block back.
        bf.Encrypt(static_cast<int>(length), inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, cipher) << length;
        bf.Decrypt(static_cast<int>(length), inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, plain) << length;

        // ECB: each block is enciphered on its own.
        for (size_t at = 0; at < length; at += 8) {
            Bytes block(8);
            bf.Encrypt(8, plain.data() + at, block.data());
            // With a chained mode the first block could still match, but those from offset 8 on
            // would depend on the block before and differ.
            EXPECT_EQ(0, std::memcmp(block.data(), cipher.data() + at, 8)) << at;
        }
    }
}

TEST(Blowfish, OnlyTheLastKeyCounts) {
    const Bytes plain = Pattern(32);
    Blowfish rekeyed = Keyed(kRuleFileKey);
    ASSERT_TRUE(rekeyed.SetKey(kMapTableKey));
    EXPECT_EQ(Encrypted(rekeyed, plain), Encrypted(Keyed(kMapTableKey), plain));
    // Shows that the two keys really give different results. Without this the equality above would
    // prove nothing about the second SetKey.
    EXPECT_NE(Encrypted(rekeyed, plain), Encrypted(Keyed(kRuleFileKey), plain));

    Blowfish copy = rekeyed;  // copies own their state
    ASSERT_TRUE(rekeyed.SetKey("other"));
    // If the copy shared its state with the original, it would now cipher with "other" instead of
    // kMapTableKey.
    EXPECT_EQ(Encrypted(copy, plain), Encrypted(Keyed(kMapTableKey), plain));
}

TEST(Blowfish, ShortKeysAreRepeated) {
    const Bytes plain = Pattern(16);
    // A key of one byte fills all 72 key bytes of the P-array.
    EXPECT_EQ(Encrypted(Keyed("x"), plain), Encrypted(Keyed(std::string(72, 'x').c_str()), plain));
    // The key bytes are taken in a circle. Both keys have an even length, so going from the last
    // byte back to the first keeps the order a, b, a, b, and the P-array gets the same 72 bytes.
    EXPECT_EQ(Encrypted(Keyed("ab"), plain), Encrypted(Keyed("ababababab"), plain));
    EXPECT_NE(Encrypted(Keyed("x"), plain), Encrypted(Keyed("y"), plain));

    // An empty key leaves the P-array untouched, as XORing zero bytes would.
    Blowfish zeros;
    const unsigned char zeroKey[4] = {};
    ASSERT_TRUE(zeros.SetKey(zeroKey, sizeof zeroKey));
    EXPECT_EQ(Encrypted(Keyed(""), plain), Encrypted(zeros, plain));
    EXPECT_EQ(Encrypted(Keyed(nullptr), plain), Encrypted(zeros, plain));
}

TEST(Blowfish, LengthRule) {
    Blowfish bf = Keyed(kGlobalTableKey);
    const Bytes plain = Pattern(16);
    // None of these is a multiple of 8. The negative one is refused too, as -3 leaves the
    // remainder -3.
    for (int length : {1, 7, 12, 15, -3}) {
        // The 0xEE filling reveals any write to the output: the length must be refused before the
        // first byte is stored.
        Bytes out(16, 0xEE);
        for (bool decrypt : {false, true}) {
            try {
                if (decrypt)
                    bf.Decrypt(length, plain.data(), out.data());
                else
                    bf.Encrypt(length, plain.data(), out.data());
                // Reached only when the call returned without throwing.
                ADD_FAILURE() << "no exception for length " << length;
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Length must be 8 times");
            }
            EXPECT_EQ(out, Bytes(16, 0xEE)) << length;
        }
    }
    // Both values pass the test for multiples of 8 but hold no block to process, so the calls
    // return without an exception and leave the output alone.
    for (int length : {0, -8}) {
        Bytes out(16, 0xEE);
        bf.Encrypt(length, plain.data(), out.data());
        bf.Decrypt(length, plain.data(), out.data());
        EXPECT_EQ(out, Bytes(16, 0xEE)) << length;
    }
}

TEST(Blowfish, UnkeyedObjectRefusesToCipher) {
    Blowfish bf;
    EXPECT_FALSE(bf.IsKeyed());
    Bytes data(8, 1);
    EXPECT_THROW(bf.Encrypt(8, data.data(), data.data()), std::logic_error);
    EXPECT_THROW(bf.Decrypt(8, data.data(), data.data()), std::logic_error);
    // The refusal comes before any write, even though input and output are the same buffer.
    EXPECT_EQ(data, Bytes(8, 1));
    bf.Encrypt(0, data.data(), data.data());  // nothing to do, no state needed
}

TEST(Blowfish, PaddingAndUnpadding) {
    // Lengths round up to the next multiple of 8, so 9 becomes 16 and 63 becomes 64. An exact
    // multiple gets no extra block: 0 stays 0 and 8 stays 8.
    const std::pair<size_t, size_t> lengths[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {63, 64}};
    for (auto [n, padded] : lengths) {
        EXPECT_EQ(BlowfishPaddedLength(n), padded) << n;
        const std::string text(n, 'a');
        EXPECT_EQ(BlowfishPad(text), text + std::string(padded - n, '\0')) << n;
    }

    // A deciphered text ends at its first zero byte, and never runs past the buffer.
    const unsigned char zeroEnded[8] = {'a', 'b', 'c', 0, 'x', 0, 0, 0};
    // The 'x' behind the zero byte is lost, so a text that itself contains a zero byte does not
    // survive the round trip.
    EXPECT_EQ(BlowfishUnpad(zeroEnded, 8), "abc");
    const unsigned char full[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // A text that fills its blocks has no zero byte after it, so the length passed in is what ends
    // the reading.
    EXPECT_EQ(BlowfishUnpad(full, 8), "abcdefgh");
    EXPECT_EQ(BlowfishUnpad(full, 0), "");

    Blowfish bf = Keyed(kSampleTableKey);
    std::string stored = BlowfishPad("1+2=3");
    // The string's own buffer is ciphered in place. The pointer holds only while the string is not
    // resized; its size is already 8, five characters and three zero bytes.
    auto* bytes = reinterpret_cast<unsigned char*>(stored.data());
    bf.Encrypt(static_cast<int>(stored.size()), bytes, bytes);
    bf.Decrypt(static_cast<int>(stored.size()), bytes, bytes);
    EXPECT_EQ(BlowfishUnpad(bytes, stored.size()), "1+2=3");
}
