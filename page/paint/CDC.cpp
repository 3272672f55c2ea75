/*
 * Offers a GDI-style drawing context on top of QPainter. The selected font, pen, brush, colours,
 * modes and current position are kept in state_ and reach the painter when something is drawn. A
 * context without a painter still measures text and tracks its state, but draws nothing. Text with
 * blank characters is split into runs and placed by hand, with the same run widths for measuring
 * and drawing; other text goes to Qt. The text calls save the painter before changing it and
 * restore it afterwards.
 */
#include "page/paint/CDC.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

QRect ToQRect(const CRect& r) {
    // The right and bottom edges are exclusive: left 10 and right 20 give a width of 10, covering
    // pixels 10 to 19.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QString ToQString(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The Qt text flags of a DrawText format.
int TextFlags(unsigned format) {
    // When both are given, DT_CENTER wins over DT_RIGHT and DT_VCENTER over DT_BOTTOM. Vertical
    // placement counts only together with DT_SINGLELINE; other text starts at the top.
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

// "□" and "○" are blanks a pupil writes in. The Chinese face that "宋体" maps to draws them
// half-width, so they are drawn in a face of their own, at the size and style of the selected
// font: fonts.conf maps the family kBlankFace to a face that has them full-width.
const QString kBlankFace = QStringLiteral("Varnel Blanks");

bool IsBlank(wchar_t c) {
    return c == L'\u25A1' || c == L'\u25CB';
}

bool HasBlank(const std::wstring& text) {
    return std::any_of(text.begin(), text.end(), IsBlank);
}

QFont BlankFont(const QFont& font) {
    QFont blank(font);
    // Replaces the whole family list of the copy, so the selected face is no longer first choice
    // for the blanks.
    blank.setFamilies({kBlankFace});
    return blank;
}

// The text cut into runs of blanks and runs of other characters.
struct TextRun {
    QString text;
    bool blank;
};

std::vector<TextRun> SplitRuns(const std::wstring& text) {
    std::vector<TextRun> runs;
    size_t start = 0;
    while (start < text.size()) {
        const bool blank = IsBlank(text[start]);
        size_t end = start + 1;
        // Neighbouring runs always differ in kind: "ab□□c" gives "ab", "□□" and "c". An empty text
        // gives no runs.
        while (end < text.size() && IsBlank(text[end]) == blank)
            ++end;
        runs.push_back({ToQString(text.substr(start, end - start)), blank});
        start = end;
    }
    return runs;
}

// The text as DrawText shows it without DT_NOPREFIX: "&&" is one "&", a lone "&" goes.
std::wstring StripPrefixes(const std::wstring& text) {
    std::wstring shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the "&" and takes the next character as it is, so "A&&B" becomes "A&B" and "&File"
        // becomes "File". The second branch handles an "&" at the very end, which has nothing
        // after it.
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        shown += text[i];
    }
    return shown;
}

// Adds up the advance of each run in its own face. DrawBlankRuns steps by the same advances, so
// the two must change together or centred and right-aligned text shifts.
int BlankRunsWidth(const QFont& font, const QPaintDevice* device, const std::wstring& text) {
    const QFontMetrics metrics(font, device);
    const QFontMetrics blankMetrics(BlankFont(font), device);
    int width = 0;
    for (const TextRun& run : SplitRuns(text))
        width += (run.blank ? blankMetrics : metrics).horizontalAdvance(run.text);
    return width;
}

// The runs from (x, baseline), in the painter's pen.
void DrawBlankRuns(QPainter& painter, const QFont& font, const QPaintDevice* device, int x,
                   int baseline, const std::wstring& text) {
    const QFont blankFont = BlankFont(font);
    const QFontMetrics metrics(font, device);
    const QFontMetrics blankMetrics(blankFont, device);
    for (const TextRun& run : SplitRuns(text)) {
        painter.setFont(run.blank ? blankFont : font);
        painter.drawText(QPoint(x, baseline), run.text);
        x += (run.blank ? blankMetrics : metrics).horizontalAdvance(run.text);
    }
}

// A text holding blanks that DrawText lays out by hand as one line (Qt's layout would draw
// them in the selected font): the text as shown, and its width. None for a text without
// blanks and for one that takes Qt's own layout: several lines, or elided.
std::optional<std::wstring> BlankLine(const std::wstring& text, unsigned format, const CRect& rect,
                                      const QFont& font, const QPaintDevice* device, int* width) {
    if (!HasBlank(text))
        return std::nullopt;
    // DT_SINGLELINE settles it even when the text holds a line break; otherwise the text must have
    // no line break and no wrapping asked for.
    const bool oneLine = (format & DT_SINGLELINE) ||
                         (!(format & DT_WORDBREAK) && text.find(L'\n') == std::wstring::npos);
    if (!oneLine)
        return std::nullopt;
    std::wstring shown = (format & DT_NOPREFIX) ? text : StripPrefixes(text);
    *width = BlankRunsWidth(font, device, shown);
    // Too wide a line goes back to Qt for eliding: a width of 120 in a rectangle of 100 gives
    // none, a width of exactly 100 is kept. The width has been written by then, so it counts only
    // with a result.
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && *width > rect.right - rect.left)
        return std::nullopt;
    return shown;
}

}  // namespace

QPen MakePen(int style, int width, COLORREF color) {
    QPen pen(ToQColor(color));
    // Qt takes width 0 as a cosmetic pen, one device pixel at any scale. With at least 1 the line
    // grows with the painter's scale.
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
    // Qt's default square cap would lengthen a line by half the pen width at both ends, and its
    // default bevel join would cut the corners of rectangles.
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
    // A pixel size must be positive, so a height of 0 or below leaves the default size of the
    // font.
    if (height > 0)
        font.setPixelSize(height);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// The context owns this painter. If begin fails, painter_ stays unset and the drawing calls do
// nothing, while measuring still uses the device.
CDC::CDC(QPaintDevice* device)
    : ownPainter_(device ? std::make_unique<QPainter>() : nullptr), device_(device) {
    if (ownPainter_ && ownPainter_->begin(device))
        painter_ = ownPainter_.get();
}

// A borrowed painter: ownPainter_ stays empty, so the destructor leaves it active for its owner.
CDC::CDC(QPainter* painter) : painter_(painter), device_(painter ? painter->device() : nullptr) {}

// A context for measuring, with neither device nor painter. GetDeviceCaps reports the given DPI in
// both directions and 0 for the sizes.
CDC::CDC(int logicalDpi) : measureDpi_(logicalDpi) {}

CDC::~CDC() {
    // painter_ is set beside ownPainter_ only after a successful begin, so end is not called on a
    // painter that never started.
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
    // The painter is saved in step with state_, so its clip and transform return as well. The
    // result is the new depth, counted from 1, which RestoreDC accepts as its argument.
    saved_.push_back(state_);
    if (painter_)
        painter_->save();
    return static_cast<int>(saved_.size());
}

bool CDC::RestoreDC(int saved) {
    const int depth = static_cast<int>(saved_.size());
    // A negative number counts back from the latest save: at depth 3, -1 means level 3 and -3
    // means level 1. Zero and levels beyond the depth are refused below with nothing changed.
    const int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return false;
    // The target level is popped too: RestoreDC(2) at depth 3 removes levels 3 and 2, leaves depth
    // 1 and ends with the state saved at level 2.
    while (static_cast<int>(saved_.size()) >= target) {
        state_ = saved_.back();
        saved_.pop_back();
        if (painter_)
            painter_->restore();
    }
    return true;
}

// Selecting changes state_ alone; the painter gets the font when text is drawn. The old font is
// returned so that a caller can select it again.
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
    // The position is part of state_, so RestoreDC brings it back as well.
    return std::exchange(state_.position, CPoint{x, y});
}

void CDC::LineTo(int x, int y) {
    const CPoint from = state_.position;
    // Moved before the early return, so a chain of LineTo calls goes on from the right point even
    // when a segment is not drawn.
    state_.position = {x, y};
    if (!painter_ || state_.pen.style() == Qt::NoPen || (from.x == x && from.y == y))
        return;
    // With a flat cap the raster covers [low end, high end) of a line: the end point is left
    // out as it should be when the line runs towards larger coordinates; a line running
    // towards smaller ones is moved by one pixel so that its start is drawn instead.
    QPen pen = state_.pen;
    // SelectPen takes any QPen, not just those of MakePen, and the pixel shift below counts on a
    // flat cap.
    pen.setCapStyle(Qt::FlatCap);
    int shiftX = 0, shiftY = 0;
    // From (10, 5) to (4, 5) the line is drawn from 11 to 5 and covers pixels 5 to 10: the start
    // is in, the end is out. A line that falls in one direction and rises in the other is not
    // shifted.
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
    // With a pen one pixel wide Qt's outline reaches one pixel beyond the given width. For a
    // rectangle from 0 to 10 the width passed is 9, so the outline lies on pixels 0 and 9 and
    // stays inside the exclusive edge.
    painter_->drawRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
}

void CDC::Ellipse(const CRect& rect) {
    if (!painter_ || rect.right - rect.left < 1 || rect.bottom - rect.top < 1)
        return;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(state_.pen);
    painter_->setBrush(state_.brush);
    // The size is one less for the same reason as in Rectangle.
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
    // Measured against the device, since its DPI can change the metrics; no painter is needed. An
    // "&" is counted like any other character, which matches ExtTextOut, where it is drawn.
    const QFontMetrics metrics(state_.font, device_);
    if (HasBlank(text))
        return {BlankRunsWidth(state_.font, device_, text), metrics.height()};
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

// Needs a painter, which callers check first, and changes its font and pen, so they call it
// between save and restore. The painter's own background stays off because the callers fill the
// background themselves.
void CDC::PrepareText() {
    painter_->setFont(state_.font);
    painter_->setPen(ToQColor(state_.textColor));
    painter_->setBackgroundMode(Qt::TransparentMode);
}

// Must run before the text is drawn, or the fill would cover it.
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
    // Keeps the clip, font and pen set here from reaching later calls.
    painter_->save();
    if (rect && (options & ETO_OPAQUE))
        painter_->fillRect(ToQRect(*rect), ToQColor(state_.bkColor));
    if (rect && (options & ETO_CLIPPED))
        painter_->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    // The opaque fill above takes place even for an empty text, so a call can serve just to fill
    // the rectangle.
    if (!text.empty()) {
        FillTextBackground(x, y, GetTextExtent(text));
        PrepareText();
        // The caller's y is the top of the text, while Qt draws from the baseline: with y 10 and
        // an ascent of 14 the baseline is at 24.
        const QFontMetrics metrics(state_.font, device_);
        if (HasBlank(text))
            DrawBlankRuns(*painter_, state_.font, device_, x, y + metrics.ascent(), text);
        else
            painter_->drawText(QPoint(x, y + metrics.ascent()), ToQString(text));
    }
    painter_->restore();
}

// Returns the height of the text in every case, also without a painter. With DT_CALCRECT it draws
// nothing and fits the right and bottom of the rectangle to the text, leaving left and top alone.
int CDC::DrawText(const std::wstring& text, CRect& rect, unsigned format) {
    const QFontMetrics metrics(state_.font, device_);
    int blankWidth = 0;
    if (const std::optional<std::wstring> shown =
            BlankLine(text, format, rect, state_.font, device_, &blankWidth)) {
        const int height = metrics.height();
        if (format & DT_CALCRECT) {
            rect.right = rect.left + blankWidth;
            rect.bottom = rect.top + height;
            return height;
        }
        const QRect box = ToQRect(rect);
        // The line stands where Qt puts any one line of this font in the box.
        const int top =
            metrics
                .boundingRect(box, TextFlags(format) & ~Qt::TextShowMnemonic, QStringLiteral("x"))
                .top();
        // In a box 100 wide a line of 40 starts 30 from the left when centred and 60 when
        // right-aligned. A line wider than the box gets a negative offset and sticks out on both
        // sides or on the left.
        int left = box.left();
        if (format & DT_CENTER)
            left += (box.width() - blankWidth) / 2;
        else if (format & DT_RIGHT)
            left += box.width() - blankWidth;
        if (!painter_)
            return height;
        painter_->save();
        if (!(format & DT_NOCLIP))
            painter_->setClipRect(box, Qt::IntersectClip);
        if (state_.bkMode == OPAQUE)
            painter_->fillRect(QRect(left, top, blankWidth, height), ToQColor(state_.bkColor));
        // Sets the text colour for the runs; DrawBlankRuns then picks the font anew for each run.
        PrepareText();
        DrawBlankRuns(*painter_, state_.font, device_, left, top + metrics.ascent(), *shown);
        painter_->restore();
        return height;
    }
    const int flags = TextFlags(format);
    // From here on Qt lays the text out. Prefixes stay in the string, and the mnemonic flag tells
    // Qt to interpret them, in eliding as well.
    QString shown = ToQString(text);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        shown = metrics.elidedText(shown, Qt::ElideRight, std::max(0, rect.right - rect.left),
                                   flags & Qt::TextShowMnemonic);
    if (format & DT_CALCRECT) {
        // Wrapping needs a width to wrap at, so the rectangle's width counts unless the text is a
        // single line. A width of 0 asks for the natural size of the text instead.
        const int width = (format & DT_SINGLELINE) ? 0 : std::max(0, rect.right - rect.left);
        const QRect bound = width > 0 ? metrics.boundingRect(QRect(0, 0, width, 0), flags, shown)
                                      : QRect(QPoint(0, 0), metrics.size(flags, shown));
        rect.right = rect.left + bound.width();
        rect.bottom = rect.top + bound.height();
        return bound.height();
    }
    const QRect box = ToQRect(rect);
    // Covers the whole text even where it is taller than the box; clipping limits what is drawn,
    // not the height returned.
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
    // Without smoothing, scaled pixels keep their source colours instead of blending with their
    // neighbours. The save around it keeps the hint from affecting later drawing.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_->drawImage(ToQRect(dest), image);
    painter_->restore();
}

void CDC::BitBlt(int x, int y, int width, int height, const QImage& image, int srcX, int srcY) {
    if (!painter_ || image.isNull())
        return;
    // Names a block of the source but no target size, so unlike StretchImage it does not fit the
    // image to a rectangle.
    painter_->drawImage(QPoint(x, y), image, QRect(srcX, srcY, width, height));
}
