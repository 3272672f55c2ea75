/*
 * Tests the Blowfish calls of TivolkProxy, which work on a context that BlowfishCreate hands out
 * and BlowfishDestroy takes back. A new context already has a key, so it can encrypt at once, and
 * BlowfishSetKey replaces that key. The fixture makes one context per test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/tivolk/CipherContext.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives 5, 34, 63 and so on, modulo 256. As 29 is odd, the first 256 values all differ, so no two
// cipher blocks of a test's plain text are alike.
Bytes Pattern(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i * 29 + 5);
    return out;
}

class CipherContextTest : public testing::Test {
protected:
    void SetUp() override {
        ctx_ = proxy_.BlowfishCreate();
        // When this fails, the test body is skipped but TearDown still runs, so BlowfishDestroy
        // has to accept null.
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override { proxy_.BlowfishDestroy(ctx_); }

    Bytes EncryptedTo(const Bytes& plain) {
        Bytes out(plain.size());
        proxy_.BlowfishEncryptTo(ctx_, plain.data(), static_cast<int>(plain.size()), out.data());
        return out;
    }

    TivolkProxy proxy_;
    BlowfishContext* ctx_ = nullptr;
};

}  // namespace

TEST_F(CipherContextTest, BuiltInKeyMatchesTheFoundationCipher) {
    Blowfish reference;
    ASSERT_TRUE(reference.SetKey(kCipherContextKey));
    const Bytes plain = Pattern(64);
    Bytes expected(plain.size());
    reference.Encrypt(64, plain.data(), expected.data());
    EXPECT_EQ(EncryptedTo(plain), expected);
}

TEST_F(CipherContextTest, InPlaceAndToFormsAgreeAndRestore) {
    const Bytes plain = Pattern(48);
    Bytes source = plain;
    const Bytes cipher = EncryptedTo(source);
    EXPECT_EQ(source, plain);  // the "To" form leaves its source alone

    Bytes data = plain;
    proxy_.BlowfishEncrypt(ctx_, data.data(), 48);
    EXPECT_EQ(data, cipher);
    Bytes back(48);
    proxy_.BlowfishDecryptTo(ctx_, data.data(), 48, back.data());
    EXPECT_EQ(back, plain);
    // DecryptTo must leave its source alone too. The in-place decryption below needs data to be
    // cipher text still.
    EXPECT_EQ(data, cipher);
    proxy_.BlowfishDecrypt(ctx_, data.data(), 48);
    EXPECT_EQ(data, plain);
}

TEST_F(CipherContextTest, RekeyingReplacesTheBuiltInKey) {
    const Bytes plain = Pattern(16);
    const Bytes builtIn = EncryptedTo(plain);
    ASSERT_TRUE(proxy_.BlowfishSetKey(ctx_, "k"));
    const Bytes oneChar = EncryptedTo(plain);
    EXPECT_NE(oneChar, builtIn);
    // Blowfish repeats a key cyclically over its 18 four-byte subkeys, 72 bytes in all. One "k"
    // and 72 of them therefore give the same key schedule and the same cipher text.
    ASSERT_TRUE(proxy_.BlowfishSetKey(ctx_, std::string(72, 'k').c_str()));
    EXPECT_EQ(EncryptedTo(plain), oneChar);
}

TEST_F(CipherContextTest, LengthRuleAndNullContext) {
    Bytes data = Pattern(16);
    const Bytes before = data;
    try {
        proxy_.BlowfishEncrypt(ctx_, data.data(), 12);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Length must be 8 times");
    }
    EXPECT_THROW(proxy_.BlowfishDecryptTo(ctx_, before.data(), 9, data.data()), std::exception);
    // Zero is a multiple of 8, so it passes the length rule and touches nothing.
    proxy_.BlowfishEncrypt(ctx_, data.data(), 0);
    EXPECT_EQ(data, before);

    // With a null context the calls do nothing and do not throw, and setting a key reports false.
    proxy_.BlowfishEncrypt(nullptr, data.data(), 16);
    proxy_.BlowfishDecryptTo(nullptr, before.data(), 16, data.data());
    EXPECT_FALSE(proxy_.BlowfishSetKey(nullptr, "k"));
    proxy_.BlowfishDestroy(nullptr);
    EXPECT_EQ(data, before);
}
