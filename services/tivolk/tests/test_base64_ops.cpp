/*
 * Takes five bytes, a zero and 0xFE among them, through Base64EncodeOwn and back through
 * Base64DecodeOwn, then checks that malformed text gives a length of 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/tivolk/TivolkProxy.h"

TEST(TivolkBase64Own, EncodesAndDecodesThroughTheServiceInterface) {
    TivolkProxy proxy;
    iTivolkProxy& service = proxy;
    const unsigned char data[] = {'a', 'b', 'c', 0, 0xFE};
    char text[16];
    // Five bytes fill two groups of three, so the text has 2 x 4 = 8 characters, plus a
    // terminating null that the returned length leaves out.
    ASSERT_EQ(service.Base64EncodeOwn(data, text, 5), 8);
    EXPECT_EQ(std::strlen(text), 8u);
    EXPECT_EQ(std::string(text, 4), "g8xK");

    unsigned char out[16];
    ASSERT_EQ(service.Base64DecodeOwn(text, out, 8), 5);
    EXPECT_EQ(std::memcmp(out, data, 5), 0);
    EXPECT_EQ(service.Base64DecodeOwn(text, out, 6), 0);    // length not a multiple of 4
    EXPECT_EQ(service.Base64DecodeOwn("g8x ", out, 4), 0);  // byte outside the alphabet
}
