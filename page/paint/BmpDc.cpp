#include "page/paint/BmpDc.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
    QImage smooth;
    if (source->GetScale() > 1) {
        const CRect r = source->GetRect();
        smooth = source->GetImage()->scaled(std::max(1, r.Width()), std::max(1, r.Height()),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (smooth.format() != QImage::Format_RGB32)
            smooth = smooth.convertToFormat(QImage::Format_RGB32);
    }
    const QImage& from = smooth.isNull() ? *source->GetImage() : smooth;
    QImage& to = *target->GetImage();
    const int sw = from.width(), sh = from.height();
    const int tw = to.width(), th = to.height();
    // Tone map A on a copy of the source pixels.
    std::vector<uint32_t> mapped(static_cast<size_t>(sw) * static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(from.constScanLine(y));
        for (int x = 0; x < sw; ++x)
            mapped[static_cast<size_t>(y) * sw + x] = ToneMapA(row[x]);
    }
    for (int i = 0; i < th; ++i) {
        const int64_t sy = int64_t{i} * sh / th;
        auto* row = reinterpret_cast<uint32_t*>(to.scanLine(i));
        for (int j = 0; j < tw; ++j) {
            const int64_t sx = int64_t{sw} * j / tw;
            row[j] = ToneMapB(mapped[static_cast<size_t>(sy) * sw + static_cast<size_t>(sx)]);
        }
    }
}
