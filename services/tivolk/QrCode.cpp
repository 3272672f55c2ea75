// QR codes drawn blue on white, without a quiet zone: into a 24-bit bitmap file or into
// 32-bit pixels.
#include <qrencode.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/Utf8Codec.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

constexpr uint32_t kBmpHeadersSize = 54;

// The deleter lets each early return below release the symbol; unique_ptr does not call it for a
// null symbol.
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrSymbol = std::unique_ptr<QRcode, QrFree>;

// The smallest symbol at level H holding the text's bytes in 8-bit mode; null on failure
// (an empty text, a text too long for any version).
QrSymbol Encode(const std::string& text) {
    // The library takes the length as an int, so the size is checked before the cast. The length
    // is passed explicitly, so a NUL inside the text is encoded like any other byte.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return nullptr;
    }
    return QrSymbol(QRcode_encodeData(static_cast<int>(text.size()),
                                      reinterpret_cast<const unsigned char*>(text.data()), 0,
                                      QR_ECLEVEL_H));
}

bool IsDark(const QRcode& code, int row, int column) {
    // The modules lie row after row, one byte each. Only the lowest bit tells dark from light; the
    // other bits describe the module's role and must be masked off.
    return (code.data[row * code.width + column] & 1) != 0;
}

// Side of the image in pixels; 0 when the scale is unusable or the image too large.
uint32_t ImageSide(const QRcode& code, int pixelsPerModule) {
    if (pixelsPerModule < 1 || code.width < 1) {
        return 0;
    }
    const uint64_t side =
        static_cast<uint64_t>(code.width) * static_cast<uint64_t>(pixelsPerModule);
    // A bitmap row is padded to a multiple of 4 bytes: a side of 21 pixels needs 63 bytes and
    // takes 64.
    const uint64_t rowBytes = (side * 3 + 3) / 4 * 4;
    if (rowBytes * side > UINT32_MAX - kBmpHeadersSize || side * side * 4 > UINT32_MAX) {
        return 0;
    }
    return static_cast<uint32_t>(side);
}

}  // namespace

int TivolkProxy::QrToBmpFile(const std::string& text, const wchar_t* path, int pixelsPerModule) {
    const QrSymbol code = Encode(text);
    if (!code || !path) {
        return 0;
    }
    const uint32_t side = ImageSide(*code, pixelsPerModule);
    if (side == 0) {
        return 0;
    }
    // The same row formula as in ImageSide; the two must stay in step, since the size check there
    // is made for this layout.
    const uint32_t rowBytes = (side * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = rowBytes * side;

    // The whole file is built in memory first. The path is opened only after that, so a text that
    // cannot be encoded or an unusable scale leaves an existing file untouched.
    std::vector<uint8_t> image;
    image.reserve(kBmpHeadersSize + pixelBytes);
    // File header.
    plat::AppendLe<uint16_t>(image, 0x4D42);
    plat::AppendLe<uint32_t>(image, pixelBytes + kBmpHeadersSize);
    plat::AppendLe<uint16_t>(image, 0);
    plat::AppendLe<uint16_t>(image, 0);
    plat::AppendLe<uint32_t>(image, kBmpHeadersSize);
    // Information header: top row first (negative height), 24 bits, uncompressed.
    plat::AppendLe<uint32_t>(image, 40);
    plat::AppendLe<uint32_t>(image, side);
    // The negative height is stored in two's complement: a side of 84 becomes 0xFFFFFFAC. With a
    // positive height readers would take the first row as the bottom one and show the symbol
    // upside down.
    plat::AppendLe<uint32_t>(image, static_cast<uint32_t>(-static_cast<int32_t>(side)));
    plat::AppendLe<uint16_t>(image, 1);
    plat::AppendLe<uint16_t>(image, 24);
    for (int field = 0; field < 6; ++field) {
        plat::AppendLe<uint32_t>(
            image, 0);  // compression, image size, resolutions, colours used and important
    }
    // Fills the pixels and the row padding with 0xFF, so the background is already white and only
    // dark modules need drawing.
    image.resize(kBmpHeadersSize + pixelBytes, 0xFF);

    const int ppm = pixelsPerModule;
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            if (!IsDark(*code, row, column)) {
                continue;
            }
            for (int y = row * ppm; y < (row + 1) * ppm; ++y) {
                uint8_t* pixel = &image[kBmpHeadersSize + static_cast<size_t>(y) * rowBytes +
                                        static_cast<size_t>(column) * ppm * 3];
                for (int x = 0; x < ppm; ++x, pixel += 3) {
                    pixel[0] = 0xFF;  // blue
                    pixel[1] = 0x00;  // green
                    pixel[2] = 0x00;  // red
                }
            }
        }
    }

    FILE* out = tivolk::OpenRetry(::WideToUtf8(path), "wb");
    if (!out) {
        return 0;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    // The file is closed even after a short write. Buffered bytes may reach the disk only here, so
    // a failing close also counts as a failed write.
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 1 : 0;
}

int TivolkProxy::QrToBitmap(const std::string& text, QrBitmap* bitmap, void* /*window*/,
                            int pixelsPerModule) {
    const QrSymbol code = Encode(text);
    if (!code || !bitmap) {
        return 0;
    }
    const uint32_t side = ImageSide(*code, pixelsPerModule);
    if (side == 0) {
        return 0;
    }
    constexpr uint32_t kBlue = 0x000000FF;  // 0x00RRGGBB
    constexpr uint32_t kWhite = 0x00FFFFFF;
    const int ppm = pixelsPerModule;
    // The bitmap is changed only from here on; each failure above returns 0 and leaves it as it
    // was.
    bitmap->width = static_cast<int>(side);
    bitmap->height = static_cast<int>(side);
    bitmap->pixels.assign(static_cast<size_t>(side) * side, kWhite);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Integer division maps a pixel back to its module: with ppm 4, x from 8 to 11 gives
            // column 2.
            if (IsDark(*code, static_cast<int>(y) / ppm, static_cast<int>(x) / ppm)) {
                bitmap->pixels[static_cast<size_t>(y) * side + x] = kBlue;
            }
        }
    }
    return 1;
}
