#pragma once
// The paint context: what a cell template draws and measures with, on screen, into off-screen
// bitmaps and for the printer. It is a QPainter plus the drawing state that the system's code
// selects step by step: the font, the pen, the brush, the text and background colours, the
// background mode, the current position and a stack of saved states. Text extents come from
// QFontMetrics for the context's device.
//
// Coordinates are device pixels (page units: pixels of the page view at its logical DPI).
// Rectangles have the system's meaning (right and bottom just past the shape); lines drawn
// with LineTo leave out their end point, Rectangle and Ellipse stay inside right - 1 and
// bottom - 1, as the drawing code expects.
//
// One context serves one thread (the user-interface thread, or a thread rendering its own
// bitmap); a context made on a device owns its painter and ends it when destroyed.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <memory>
#include <string>
#include <vector>

#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class QImage;
class QPaintDevice;
class QPainter;

// The one conversion of a COLORREF (0x00BBGGRR) to a QColor, and back.
inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor& c) {
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Pen styles.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };
// DrawText formats.
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};
// ExtTextOut options.
enum : unsigned { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };
// GetDeviceCaps indexes.
enum : int {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90
};
// Stock objects.
enum : int { WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7 };

// A pen of the given style, width (0 counts as 1) and colour.
SORVANE_API QPen MakePen(int style, int width, COLORREF color);
SORVANE_API QPen GetStockPen(int stockObject);
SORVANE_API QBrush GetStockBrush(int stockObject);
// A font with the system's parameters: height in pixels (the height of the character cell;
// 0 keeps the default size), weight 100..900 (400 normal, 700 bold), face name.
SORVANE_API QFont MakeFont(int height, int weight, bool italic, bool underline,
                           const std::wstring& face);

class SORVANE_API CDC {
public:
    // Draws on the device with a painter of its own for the context's lifetime.
    explicit CDC(QPaintDevice* device);
    // Draws through a painter begun by someone else (a widget's paint event); not owned.
    explicit CDC(QPainter* painter);
    // Measures only, at the given logical DPI: drawing calls do nothing.
    explicit CDC(int logicalDpi = 96);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return painter_; }
    QPaintDevice* GetDevice() const { return device_; }
    // LOGPIXELSX/Y: the device's logical DPI (the injected one for a measuring context);
    // HORZRES/VERTRES: its size in pixels; HORZSIZE/VERTSIZE: in millimetres. 0 for other
    // indexes.
    int GetDeviceCaps(int index) const;
    // A printer context (the system draws some things differently for the printer).
    bool IsPrinting() const { return printing_; }
    void SetPrinting(bool printing) { printing_ = printing; }

    // Saves the drawing state (and the painter's); returns the depth of the saved state.
    int SaveDC();
    // Restores the state saved at that depth (-1: the last one) and drops the later ones;
    // false when there is no such state.
    bool RestoreDC(int saved);

    // Each Select returns what was selected before.
    QFont SelectFont(const QFont& font);
    QPen SelectPen(const QPen& pen);
    QBrush SelectBrush(const QBrush& brush);
    QPen SelectStockPen(int stockObject) { return SelectPen(GetStockPen(stockObject)); }
    QBrush SelectStockBrush(int stockObject) { return SelectBrush(GetStockBrush(stockObject)); }
    const QFont& GetCurrentFont() const { return state_.font; }
    const QPen& GetCurrentPen() const { return state_.pen; }
    const QBrush& GetCurrentBrush() const { return state_.brush; }
    // Each Set returns the previous value.
    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    COLORREF GetTextColor() const { return state_.textColor; }
    COLORREF GetBkColor() const { return state_.bkColor; }
    int GetBkMode() const { return state_.bkMode; }

    // Lines from the current position; LineTo leaves out the end point and moves there.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    void LineTo(int x, int y);
    void LineTo(CPoint p) { LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return state_.position; }
    // Outline with the pen, inside filled with the brush.
    void Rectangle(const CRect& rect);
    void Ellipse(const CRect& rect);
    void FillSolidRect(const CRect& rect, COLORREF color);
    void FillRect(const CRect& rect, const QBrush& brush);

    // Width and height of a one-line text in the selected font (no prefix processing).
    CSize GetTextExtent(const std::wstring& text) const;
    // The text with its top-left corner at (x, y); an opaque background is filled first.
    void TextOut(int x, int y, const std::wstring& text);
    // As TextOut; ETO_OPAQUE fills the rectangle with the background colour first and
    // ETO_CLIPPED keeps the text inside it.
    void ExtTextOut(int x, int y, unsigned options, const CRect* rect, const std::wstring& text);
    // Formatted text in the rectangle; returns the text's height. Without DT_NOPREFIX "&&"
    // shows one "&" and "&x" underlines x. DT_CALCRECT only measures: the rectangle's right
    // and bottom are set to the text's extent.
    int DrawText(const std::wstring& text, CRect& rect, unsigned format);

    // The whole image stretched into the rectangle (nearest pixel).
    void StretchImage(const CRect& dest, const QImage& image);
    // A part of the image copied 1:1 to (x, y).
    void BitBlt(int x, int y, int width, int height, const QImage& image, int srcX, int srcY);

private:
    // A new context's state: "宋体" 16 pixels, a black pen, a white brush, black text on an
    // opaque white background, at (0, 0).
    struct State {
        QFont font = MakeFont(16, 400, false, false, L"宋体");
        QPen pen = GetStockPen(BLACK_PEN);
        QBrush brush = GetStockBrush(WHITE_BRUSH);
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        CPoint position;
    };

    void PrepareText();
    void FillTextBackground(int x, int y, const CSize& extent);

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    QPaintDevice* device_ = nullptr;
    int measureDpi_ = 96;
    bool printing_ = false;
    State state_;
    std::vector<State> saved_;
};
