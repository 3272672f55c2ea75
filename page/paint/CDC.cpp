#include "page/paint/CDC.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QString ToQString(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The Qt text flags of a DrawText format.
int TextFlags(unsigned format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

}  // namespace

QPen MakePen(int style, int width, COLORREF color) {
    QPen pen(ToQColor(color));
    pen.setWidth(std::max(1, width));
    switch (style) {
        case PS_DASH:
            pen.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            pen.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PS_NULL:
            pen.setStyle(Qt::NoPen);
            break;
        default:
            pen.setStyle(Qt::SolidLine);
            break;
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QPen GetStockPen(int stockObject) {
    return MakePen(PS_SOLID, 1, stockObject == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

QBrush GetStockBrush(int stockObject) {
    switch (stockObject) {
        case BLACK_BRUSH:
            return QBrush(Qt::black);
        case NULL_BRUSH:
            return QBrush(Qt::NoBrush);
        default:
            return QBrush(Qt::white);
    }
}

QFont MakeFont(int height, int weight, bool italic, bool underline, const std::wstring& face) {
    QFont font(ToQString(face));
    if (height > 0)
        font.setPixelSize(height);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

CDC::CDC(QPaintDevice* device)
    : ownPainter_(device ? std::make_unique<QPainter>() : nullptr), device_(device) {
    if (ownPainter_ && ownPainter_->begin(device))
        painter_ = ownPainter_.get();
}

CDC::CDC(QPainter* painter) : painter_(painter), device_(painter ? painter->device() : nullptr) {}

CDC::CDC(int logicalDpi) : measureDpi_(logicalDpi) {}

CDC::~CDC() {
    if (painter_ && ownPainter_)
        ownPainter_->end();
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
        case LOGPIXELSX:
            return device_ ? device_->logicalDpiX() : measureDpi_;
        case LOGPIXELSY:
            return device_ ? device_->logicalDpiY() : measureDpi_;
        case HORZRES:
            return device_ ? device_->width() : 0;
        case VERTRES:
            return device_ ? device_->height() : 0;
        case HORZSIZE:
            return device_ ? device_->widthMM() : 0;
        case VERTSIZE:
            return device_ ? device_->heightMM() : 0;
        default:
            return 0;
    }
}

int CDC::SaveDC() {
    saved_.push_back(state_);
    if (painter_)
        painter_->save();
    return static_cast<int>(saved_.size());
}

bool CDC::RestoreDC(int saved) {
    const int depth = static_cast<int>(saved_.size());
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return false;
    while (static_cast<int>(saved_.size()) >= target) {
        state_ = saved_.back();
        saved_.pop_back();
        if (painter_)
            painter_->restore();
    }
    return true;
}

QFont CDC::SelectFont(const QFont& font) {
    QFont old = state_.font;
    state_.font = font;
    return old;
}

QPen CDC::SelectPen(const QPen& pen) {
    QPen old = state_.pen;
    state_.pen = pen;
    return old;
}

QBrush CDC::SelectBrush(const QBrush& brush) {
    QBrush old = state_.brush;
    state_.brush = brush;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return std::exchange(state_.textColor, color);
}

COLORREF CDC::SetBkColor(COLORREF color) {
    return std::exchange(state_.bkColor, color);
}

int CDC::SetBkMode(int mode) {
    return std::exchange(state_.bkMode, mode);
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(state_.position, CPoint{x, y});
}

void CDC::LineTo(int x, int y) {
    const CPoint from = state_.position;
    state_.position = {x, y};
    if (!painter_ || state_.pen.style() == Qt::NoPen || (from.x == x && from.y == y))
        return;
    // With a flat cap the raster covers [low end, high end) of a line: the end point is left
    // out as it should be when the line runs towards larger coordinates; a line running
    // towards smaller ones is moved by one pixel so that its start is drawn instead.
    QPen pen = state_.pen;
    pen.setCapStyle(Qt::FlatCap);
    int shiftX = 0, shiftY = 0;
    if (x <= from.x && y <= from.y) {
        shiftX = x < from.x ? 1 : 0;
        shiftY = y < from.y ? 1 : 0;
    }
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(pen);
    painter_->drawLine(QPoint(from.x + shiftX, from.y + shiftY), QPoint(x + shiftX, y + shiftY));
}

void CDC::Rectangle(const CRect& rect) {
    if (!painter_ || rect.right - rect.left < 1 || rect.bottom - rect.top < 1)
        return;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(state_.pen);
    painter_->setBrush(state_.brush);
    painter_->drawRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
}

void CDC::Ellipse(const CRect& rect) {
    if (!painter_ || rect.right - rect.left < 1 || rect.bottom - rect.top < 1)
        return;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(state_.pen);
    painter_->setBrush(state_.brush);
    painter_->drawEllipse(rect.left, rect.top, rect.right - rect.left - 1,
                          rect.bottom - rect.top - 1);
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color) {
    if (painter_)
        painter_->fillRect(ToQRect(rect), ToQColor(color));
}

void CDC::FillRect(const CRect& rect, const QBrush& brush) {
    if (painter_)
        painter_->fillRect(ToQRect(rect), brush);
}

CSize CDC::GetTextExtent(const std::wstring& text) const {
    const QFontMetrics metrics(state_.font, device_);
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void CDC::PrepareText() {
    painter_->setFont(state_.font);
    painter_->setPen(ToQColor(state_.textColor));
    painter_->setBackgroundMode(Qt::TransparentMode);
}

void CDC::FillTextBackground(int x, int y, const CSize& extent) {
    if (state_.bkMode == OPAQUE)
        painter_->fillRect(QRect(x, y, extent.cx, extent.cy), ToQColor(state_.bkColor));
}

void CDC::TextOut(int x, int y, const std::wstring& text) {
    ExtTextOut(x, y, 0, nullptr, text);
}

void CDC::ExtTextOut(int x, int y, unsigned options, const CRect* rect, const std::wstring& text) {
    if (!painter_)
        return;
    painter_->save();
    if (rect && (options & ETO_OPAQUE))
        painter_->fillRect(ToQRect(*rect), ToQColor(state_.bkColor));
    if (rect && (options & ETO_CLIPPED))
        painter_->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    if (!text.empty()) {
        FillTextBackground(x, y, GetTextExtent(text));
        PrepareText();
        const QFontMetrics metrics(state_.font, device_);
        painter_->drawText(QPoint(x, y + metrics.ascent()), ToQString(text));
    }
    painter_->restore();
}

int CDC::DrawText(const std::wstring& text, CRect& rect, unsigned format) {
    const QFontMetrics metrics(state_.font, device_);
    const int flags = TextFlags(format);
    QString shown = ToQString(text);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        shown = metrics.elidedText(shown, Qt::ElideRight, std::max(0, rect.right - rect.left),
                                   flags & Qt::TextShowMnemonic);
    if (format & DT_CALCRECT) {
        const int width = (format & DT_SINGLELINE) ? 0 : std::max(0, rect.right - rect.left);
        const QRect bound = width > 0 ? metrics.boundingRect(QRect(0, 0, width, 0), flags, shown)
                                      : QRect(QPoint(0, 0), metrics.size(flags, shown));
        rect.right = rect.left + bound.width();
        rect.bottom = rect.top + bound.height();
        return bound.height();
    }
    const QRect box = ToQRect(rect);
    const QRect bound = metrics.boundingRect(box, flags, shown);
    if (!painter_)
        return bound.height();
    painter_->save();
    if (!(format & DT_NOCLIP))
        painter_->setClipRect(box, Qt::IntersectClip);
    if (state_.bkMode == OPAQUE)
        painter_->fillRect(bound, ToQColor(state_.bkColor));
    PrepareText();
    painter_->drawText(box, flags, shown);
    painter_->restore();
    return bound.height();
}

void CDC::StretchImage(const CRect& dest, const QImage& image) {
    if (!painter_ || image.isNull())
        return;
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_->drawImage(ToQRect(dest), image);
    painter_->restore();
}

void CDC::BitBlt(int x, int y, int width, int height, const QImage& image, int srcX, int srcY) {
    if (!painter_ || image.isNull())
        return;
    painter_->drawImage(QPoint(x, y), image, QRect(srcX, srcY, width, height));
}
