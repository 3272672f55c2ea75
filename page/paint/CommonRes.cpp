/*
 * Supplies shared parts of cell painting: pens, frames, the delete button, handles, backgrounds
 * and images, with the hit tests that go with them. The drawing routines keep no state between
 * calls; the frame depth comes from the shared instance through Depth. Routines that draw lines
 * put the caller's pen back. The two 3D frames also shrink the rectangle passed in, so a caller
 * can go on drawing in the rest.
 */
#include "page/paint/CommonRes.h"

#include <algorithm>
#include <cstdint>

#include "page/paint/CDC.h"
#include "platform/runtime/InputState.h"

CommonRes::CommonRes() : m_DitherBrush(CreateDitherBitmap()) {}

CommonRes::~CommonRes() = default;

CommonRes* CommonRes::Instance() {
    return globalPtr<CommonRes>::Ptr();
}

int CommonRes::Depth() {
    const CommonRes* res = Instance();
    return res ? res->m_3DDepth : 1;
}

QPen CommonRes::GetBorderPen() {
    return MakePen(PS_SOLID, 1, RGB(0, 128, 0));
}
QPen CommonRes::GetLightPen() {
    return MakePen(PS_SOLID, 1, RGB(225, 225, 225));
}
QPen CommonRes::GetDarkPen() {
    return MakePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
}
QPen CommonRes::GetFacePen() {
    return MakePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
}
QPen CommonRes::Get3DLightPen() {
    return MakePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
}
QPen CommonRes::Get3DDarkPen() {
    return MakePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
}
QPen CommonRes::GetDefBorderPen() {
    return MakePen(PS_SOLID, 1, RGB(220, 220, 220));
}

// Right and bottom count as inside, although shapes are drawn up to one pixel before them.
int CommonRes::OverRect(CRect rect, CPoint point) {
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

namespace {

// The delete button of a cell rectangle: its side, centre and radius.
struct Button {
    int side;
    // 64 bits, since doubled coordinates and squared distances can exceed an int.
    int64_t cx;
    int64_t cy;
    int64_t radius;
};

// The button sits in the top right corner, at most 20 pixels wide. For (0, 0, 100, 30) the side is
// 20, the centre (90, 10) and the radius 8.
Button ButtonOf(const CRect& rect) {
    const int side = std::min({20, rect.right - rect.left, rect.bottom - rect.top});
    return {side, (2 * int64_t{rect.right} - side) / 2, (2 * int64_t{rect.top} + side) / 2,
            static_cast<int64_t>(side / 2.5)};
}

bool Inside(const Button& b, CPoint p) {
    const int64_t dx = p.x - b.cx;
    const int64_t dy = p.y - b.cy;
    return dx * dx + dy * dy <= b.radius * b.radius;
}

}  // namespace

// Shares ButtonOf with DrawDeleteButton, so the circle that is tested is the one painted.
int CommonRes::OverCircle(CRect rect, CPoint point) {
    return Inside(ButtonOf(rect), point) ? 1 : 0;
}

void CommonRes::DrawDeleteButton(CDC* dc, const CRect& rect, CPoint cursor) {
    if (!dc)
        return;
    const Button b = ButtonOf(rect);
    const int cx = static_cast<int>(b.cx), cy = static_cast<int>(b.cy);
    const int r = static_cast<int>(b.radius);
    const QPen oldPen = dc->GetCurrentPen();
    const QBrush oldBrush = dc->GetCurrentBrush();
    // With the cursor elsewhere just a black cross appears; under the cursor the filled circle
    // comes first, so that the white cross lies on top.
    if (!Inside(b, cursor)) {
        dc->SelectPen(MakePen(PS_SOLID, 2, RGB(0, 0, 0)));
    } else {
        const bool pressed = plat::IsKeyDown(plat::VK_LBUTTON);
        dc->SelectBrush(QBrush(ToQColor(pressed ? RGB(189, 36, 36) : RGB(235, 148, 136))));
        dc->SelectPen(MakePen(PS_SOLID, 1, pressed ? RGB(129, 24, 24) : RGB(209, 106, 94)));
        // The added 1 makes up for Ellipse stopping at right - 1 and bottom - 1, so the circle
        // reaches r pixels to each side of the centre.
        dc->Ellipse({cx - r, cy - r, cx + r + 1, cy + r + 1});
        dc->SelectPen(MakePen(PS_SOLID, 2, RGB(255, 255, 255)));
    }
    const int d = b.side / 5;
    dc->MoveTo(cx - d, cy - d);
    dc->LineTo(cx + d, cy + d);
    dc->MoveTo(cx + d, cy - d);
    dc->LineTo(cx - d, cy + d);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

void CommonRes::DrawBackground(CDC* dc, CRect* rect, COLORREF color) {
    if (!dc || !rect)
        return;
    // The mode stays TRANSPARENT on return, so text drawn next does not fill its own background
    // over this colour.
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(*rect, color);
}

int CommonRes::DrawBitmap(CDC* dc, const QImage* image, CRect* rect, COLORREF background) {
    if (!dc || !rect)
        return 0;
    // Filled even without an image, and first, so see-through pixels show this colour. The
    // returned width is the rectangle's, not the image's.
    dc->FillSolidRect(*rect, background);
    if (image)
        dc->StretchImage(*rect, *image);
    return rect->right - rect->left;
}

void CommonRes::DrawHandle(CDC* dc, int x, int y) {
    if (!dc)
        return;
    const QPen old = dc->SelectPen(MakePen(PS_SOLID, 1, RGB(0, 0, 255)));
    for (int half : {3, 2, 1}) {
        dc->MoveTo(x - half, y - half);
        dc->LineTo(x + half, y - half);
        dc->LineTo(x + half, y + half);
        dc->LineTo(x - half, y + half);
        dc->LineTo(x - half, y - half);
    }
    dc->SelectPen(old);
}

void CommonRes::DrawMaskedBitmap(const QImage& bitmap, CDC* dc, int x, int y) {
    if (!dc || bitmap.isNull())
        return;
    QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int row = 0; row < masked.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int column = 0; column < masked.width(); ++column) {
            // Alpha is masked out of the comparison, so white of any opacity turns transparent,
            // while near-white pixels stay. The conversion gave a separate image, so bitmap itself
            // is unchanged.
            if ((line[column] | 0xFF000000u) == white)
                line[column] = 0;
        }
    }
    dc->BitBlt(x - masked.width() / 2, y - masked.height() / 2, masked.width(), masked.height(),
               masked, 0, 0);
}

namespace {

// Two nested frames: the outer one's top-left and bottom-right lines, then, one pixel in, the
// inner one's bottom-right and top-left lines; the rectangle ends inside both.
void DrawTwoFrames(CDC* dc, CRect& rect, const QPen& outerTopLeft, const QPen& outerBottomRight,
                   const QPen& innerBottomRight, const QPen& innerTopLeft) {
    if (!dc)
        return;
    // The path runs on through the pen changes. LineTo omits its end point, so a corner pixel
    // takes the colour of the line that starts there.
    const QPen oldPen = dc->SelectPen(outerTopLeft);
    dc->MoveTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.left, rect.top);
    dc->LineTo(rect.right - 1, rect.top);
    dc->SelectPen(outerBottomRight);
    dc->LineTo(rect.right - 1, rect.bottom - 1);
    dc->LineTo(rect.left, rect.bottom - 1);
    rect.DeflateRect(1, 1);
    dc->SelectPen(innerBottomRight);
    dc->MoveTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.right - 1, rect.bottom - 1);
    dc->LineTo(rect.right - 1, rect.top);
    dc->SelectPen(innerTopLeft);
    dc->LineTo(rect.left, rect.top);
    dc->LineTo(rect.left, rect.bottom - 1);
    dc->SelectPen(oldPen);
    // Together with the deflation, (0, 0, 20, 20) comes back as (2, 2, 19, 19).
    rect.top += 1;
    rect.left += 1;
}

}  // namespace

void CommonRes::Draw3DRecess(CDC* dc, CRect& rect) {
    DrawTwoFrames(dc, rect, GetDarkPen(), GetLightPen(), GetFacePen(), GetStockPen(BLACK_PEN));
}

void CommonRes::Draw3DRaised(CDC* dc, CRect& rect) {
    DrawTwoFrames(dc, rect, GetLightPen(), GetStockPen(BLACK_PEN), GetDarkPen(), GetFacePen());
}

void CommonRes::DrawDepthFrame(CDC* dc, const CRect& rect, bool sunken) {
    if (!dc)
        return;
    const QPen oldPen = dc->GetCurrentPen();
    const int depth = Depth();
    // Each pass draws one ring a pixel further in, and sunken swaps the light and dark pens. rect
    // stays as it is, so callers shift their content by Depth() themselves.
    for (int i = 0; i < depth; ++i) {
        dc->SelectPen(sunken ? Get3DDarkPen() : Get3DLightPen());
        dc->MoveTo(rect.left + i, rect.bottom - i - 1);
        dc->LineTo(rect.left + i, rect.top + i);
        dc->LineTo(rect.right - i - 1, rect.top + i);
        dc->SelectPen(sunken ? Get3DLightPen() : Get3DDarkPen());
        dc->LineTo(rect.right - i - 1, rect.bottom - i - 1);
        dc->LineTo(rect.left + i, rect.bottom - i - 1);
    }
    dc->SelectPen(oldPen);
}

void CommonRes::FillDitheredRect(CDC*, const CRect&) {}

QImage CommonRes::CreateDitherBitmap() {
    QImage image(8, 8, QImage::Format_RGB32);
    const QRgb face = ToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
    const QRgb light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb();
    for (int y = 0; y < 8; ++y) {
        // 0xAA and 0x55 are opposite bit patterns: light pixels fall on even columns in even rows
        // and on odd columns in odd rows, which makes a checkerboard.
        const unsigned row = (y % 2 == 0) ? 0xAA : 0x55;
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (row >> (7 - x)) & 1 ? light : face);
    }
    return image;
}
