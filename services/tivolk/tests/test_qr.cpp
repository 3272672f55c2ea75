#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "services/tivolk/TivolkProxy.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kWhite = 0x00FFFFFF;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

class QrCode : public ::testing::Test {
protected:
    TempDir temp_{"qr-"};
    const fs::path& dir_ = temp_.path();
    TivolkProxy proxy_;
};

TEST_F(QrCode, BitmapFileOfOneByteAtFourPixels) {
    const fs::path path = dir_ / "qr.bmp";
    ASSERT_EQ(proxy_.QrToBmpFile("A", path.wstring().c_str(), 4), 1);
    const std::vector<uint8_t> file = ReadWholeFile<std::vector<uint8_t>>(path);
    ASSERT_EQ(file.size(), 21222u);
    EXPECT_EQ(Le16(file, 0), 0x4D42);
    EXPECT_EQ(Le32(file, 2), 21222u);
    EXPECT_EQ(Le32(file, 6), 0u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), 84u);
    EXPECT_EQ(static_cast<int32_t>(Le32(file, 22)), -84);  // top row first
    EXPECT_EQ(Le16(file, 26), 1);
    EXPECT_EQ(Le16(file, 28), 24);
    for (size_t at = 30; at < 54; at += 4) {
        EXPECT_EQ(Le32(file, at), 0u) << at;
    }

    // The file's pixels (blue, green, red) are the drawn bitmap's pixels.
    QrBitmap bitmap;
    ASSERT_EQ(proxy_.QrToBitmap("A", &bitmap, nullptr, 4), 1);
    ASSERT_EQ(bitmap.width, 84);
    ASSERT_EQ(bitmap.height, 84);
    for (int y = 0; y < 84; ++y) {
        for (int x = 0; x < 84; ++x) {
            const size_t at = 54 + static_cast<size_t>(y) * 252 + static_cast<size_t>(x) * 3;
            const uint32_t word = file[at] | file[at + 1] << 8 | file[at + 2] << 16;
            ASSERT_EQ(word, bitmap.pixels[y * 84 + x]) << x << "," << y;
        }
    }
}

TEST_F(QrCode, RowsArePaddedWithWhite) {
    const fs::path path = dir_ / "qr1.bmp";
    ASSERT_EQ(proxy_.QrToBmpFile("A", path.wstring().c_str(), 1), 1);
    const std::vector<uint8_t> file = ReadWholeFile<std::vector<uint8_t>>(path);
    ASSERT_EQ(file.size(), 54u + 64u * 21u);  // 63 bytes of pixels and 1 of padding per row
    for (size_t row = 0; row < 21; ++row) {
        EXPECT_EQ(file[54 + row * 64 + 63], 0xFF) << row;
    }
    // Top left corner of the finder pattern: dark, then its white ring.
    EXPECT_EQ(file[54], 0xFF);
    EXPECT_EQ(file[55], 0x00);
    EXPECT_EQ(file[56], 0x00);
    const size_t ring = 54 + 1 * 64 + 1 * 3;
    EXPECT_EQ(file[ring] & file[ring + 1] & file[ring + 2], 0xFF);
}

TEST_F(QrCode, SymbolIsLevelHInEightBitMode) {
    // Seven bytes fill a version 1 symbol at level H in 8-bit mode; an eighth byte needs
    // version 2, even for digits that a numeric mode would fit into version 1.
    QrBitmap bitmap;
    ASSERT_EQ(proxy_.QrToBitmap("1234567", &bitmap, nullptr, 1), 1);
    EXPECT_EQ(bitmap.width, 21);
    ASSERT_EQ(proxy_.QrToBitmap("12345678", &bitmap, nullptr, 3), 1);
    EXPECT_EQ(bitmap.width, 25 * 3);
    EXPECT_EQ(bitmap.height, 25 * 3);
    ASSERT_EQ(bitmap.pixels.size(), 75u * 75u);
    for (uint32_t pixel : bitmap.pixels) {
        ASSERT_TRUE(pixel == kBlue || pixel == kWhite) << std::hex << pixel;
    }
    // Finder pattern at the top left: dark outer ring, white inner ring, dark centre.
    EXPECT_EQ(bitmap.pixels[0], kBlue);
    EXPECT_EQ(bitmap.pixels[1 * 3 * 75 + 1 * 3], kWhite);
    EXPECT_EQ(bitmap.pixels[3 * 3 * 75 + 3 * 3 + 1], kBlue);
    EXPECT_EQ(bitmap.pixels[7 * 3 * 75], kWhite);  // separator row
}

TEST_F(QrCode, NothingToDrawGivesZero) {
    const fs::path path = dir_ / "none.bmp";
    QrBitmap bitmap;
    EXPECT_EQ(proxy_.QrToBmpFile("", path.wstring().c_str(), 4), 0);
    EXPECT_EQ(proxy_.QrToBmpFile("A", path.wstring().c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(proxy_.QrToBmpFile(std::string(3000, 'x'), path.wstring().c_str(), 1), 0);
    EXPECT_EQ(proxy_.QrToBitmap("", &bitmap, nullptr, 4), 0);
    EXPECT_EQ(proxy_.QrToBitmap("A", nullptr, nullptr, 4), 0);
    EXPECT_EQ(proxy_.QrToBitmap("A", &bitmap, nullptr, -1), 0);
}

}  // namespace
