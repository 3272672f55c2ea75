#include "page/paint/BmpDc.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "page/paint/CDC.h"

namespace {

// Bitmaps beyond this many pixels are refused (a page at print resolution is far below).
constexpr int64_t kMaxPixels = int64_t{1} << 28;

struct Channels {
    int b, g, r;
};

Channels Split(uint32_t p) {
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>((p >> 16) & 0xFF)};
}

uint32_t Join(uint32_t original, Channels c) {
    return (original & 0xFF000000u) | (static_cast<uint32_t>(c.r) << 16) |
           (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
}

bool AnyBelow(const Channels& c, int limit) {
    return c.b < limit || c.g < limit || c.r < limit;
}

Channels Halve(Channels c, int add) {
    return {c.b / 2 + add, c.g / 2 + add, c.r / 2 + add};
}

// Brightness as the eye weighs the channels (scaled by 1000).
int Luma(uint32_t p) {
    const Channels c = Split(p);
    return 299 * c.r + 587 * c.g + 114 * c.b;
}

}  // namespace

uint32_t ToneMapA(uint32_t pixel) {
    const Channels c = Split(pixel);
    if (AnyBelow(c, 64))
        return Join(pixel, Halve(c, 8));
    if (AnyBelow(c, 128))
        return Join(pixel, Halve(c, 16));
    if (c.b > 240 && c.g > 240 && c.r > 240)
        return Join(pixel, {255, 255, 255});
    return pixel;
}

uint32_t ToneMapB(uint32_t pixel) {
    // Map A with one more rule in front: the darkest pixels are halved.
    const Channels c = Split(pixel);
    return AnyBelow(c, 32) ? Join(pixel, Halve(c, 0)) : ToneMapA(pixel);
}

BmpDc::BmpDc(const QPaintDevice* window, int left, int top, int right, int bottom, double scale)
    : m_pWindow(window),
      m_Left(left),
      m_Top(top),
      m_Right(right),
      m_Bottom(bottom),
      m_Scale(scale > 0 ? scale : 1),
      m_Font(MakeFont(16, 500, false, false, L"宋体")) {
    Create(left, top, right, bottom);
}

BmpDc::~BmpDc() {
    m_pDC.reset();  // the painter ends before its image goes
}

bool BmpDc::Create(int left, int top, int right, int bottom, const QPaintDevice* window) {
    if (!window)
        window = m_pWindow;
    if (!window)
        return false;
    m_pWindow = window;
    m_Left = left;
    m_Top = top;
    m_Right = right;
    m_Bottom = bottom;
    m_pDC.reset();
    m_pImage.reset();
    const double scaledWidth = std::round((static_cast<double>(right) - left) * m_Scale);
    const double scaledHeight = std::round((static_cast<double>(bottom) - top) * m_Scale);
    if (scaledWidth < 1 || scaledHeight < 1 || scaledWidth * scaledHeight > kMaxPixels)
        return false;
    const auto width = static_cast<int>(scaledWidth);
    const auto height = static_cast<int>(scaledHeight);
    auto image = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    if (image->isNull())
        return false;
    image->fill(Qt::white);
    // The bitmap takes the device's density, so text measures as it does on the device.
    image->setDotsPerMeterX(qRound(window->logicalDpiX() / 0.0254));
    image->setDotsPerMeterY(qRound(window->logicalDpiY() / 0.0254));
    m_pImage = std::move(image);
    m_pDC = std::make_unique<CDC>(m_pImage.get());
    if (m_Scale != 1 && m_pDC->GetPainter())
        m_pDC->GetPainter()->scale(m_Scale, m_Scale);
    m_pDC->SelectFont(m_Font);
    return true;
}

BmpDcArray::BmpDcArray() = default;

BmpDcArray::~BmpDcArray() {
    Clear();
}

void BmpDcArray::Add(BmpDc* page) {
    if (page)
        m_Pages.emplace_back(page);
}

void BmpDcArray::Clear() {
    m_Pages.clear();
}

void StretchToneCopy(BmpDc* source, BmpDc* target) {
    if (!source || !target || !source->GetImage() || !target->GetImage())
        return;
    const QImage& from = *source->GetImage();
    QImage& to = *target->GetImage();
    const int sw = from.width(), sh = from.height();
    const int tw = to.width(), th = to.height();
    if (sw < 1 || sh < 1 || tw < 1 || th < 1)
        return;
    // Each target pixel stands for the source area [first, end) in either direction (at least
    // one pixel); it takes the darkest pixel of that area after map A, so a stroke one pixel
    // wide is never stepped over when the page shrinks.
    const auto first = [](int index, int sourceSize, int targetSize) {
        return static_cast<int>(int64_t{index} * sourceSize / targetSize);
    };
    for (int i = 0; i < th; ++i) {
        const int y0 = first(i, sh, th);
        const int y1 = std::max(y0 + 1, first(i + 1, sh, th));
        auto* row = reinterpret_cast<uint32_t*>(to.scanLine(i));
        for (int j = 0; j < tw; ++j) {
            const int x0 = first(j, sw, tw);
            const int x1 = std::max(x0 + 1, first(j + 1, sw, tw));
            uint32_t darkest = 0;
            int darkestLuma = std::numeric_limits<int>::max();
            for (int y = y0; y < y1; ++y) {
                const auto* line = reinterpret_cast<const uint32_t*>(from.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    const uint32_t mapped = ToneMapA(line[x]);
                    const int luma = Luma(mapped);
                    if (luma < darkestLuma) {
                        darkestLuma = luma;
                        darkest = mapped;
                    }
                }
            }
            row[j] = ToneMapB(darkest);
        }
    }
}
