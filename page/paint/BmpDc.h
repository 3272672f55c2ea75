#pragma once
// Off-screen page bitmaps: one page (or sample picture) is rendered into a BmpDc for the print
// preview, printing, export and samples; a BmpDcArray holds the pages of one rendering.
// A BmpDc is made compatible with a device (the window it is shown in): the bitmap takes that
// device's logical DPI, so text measures as it does on the device. A bitmap with a scale above
// 1 holds its rectangle at a finer resolution (a page for print and export): its pixels are
// the rectangle's size times the scale, and its context draws in the rectangle's units.
// User-interface thread only.
#include <QFont>
#include <QImage>
#include <memory>
#include <vector>

#include "interfaces/BusPayload.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class QPaintDevice;

class SORVANE_API BmpDc {
public:
    // Stores the device, the rectangle and the scale (a scale that is not above 0 counts as
    // 1), makes the font ("宋体", height 16, weight 500) and creates the bitmap.
    BmpDc(const QPaintDevice* window, int left, int top, int right, int bottom, double scale = 1);
    virtual ~BmpDc();
    BmpDc(const BmpDc&) = delete;
    BmpDc& operator=(const BmpDc&) = delete;

    // (Re)creates a white 32-bit bitmap of the rectangle's size times the scale with a paint
    // context on it that draws in the rectangle's units (the font selected). Without a device given
    // the stored one is used; with none at all nothing changes and the result is false. Otherwise
    // the old bitmap goes first, and the result is false when the new one cannot be made (an empty
    // or too large rectangle).
    bool Create(int left, int top, int right, int bottom, const QPaintDevice* window = nullptr);

    CDC* GetDC() const { return m_pDC.get(); }
    QImage* GetImage() const { return m_pImage.get(); }
    CRect GetRect() const { return {m_Left, m_Top, m_Right, m_Bottom}; }
    double GetScale() const { return m_Scale; }
    const QFont& GetFont() const { return m_Font; }
    // The print preview's mark (PrintFrm.h): question pages 2 (print) or 1, answer pages -2
    // (print) or -1; 0 until the preview sets it.
    int GetPrintState() const { return m_PrintState; }
    void SetPrintState(int state) { m_PrintState = state; }

private:
    const QPaintDevice* m_pWindow;
    int m_Left, m_Top, m_Right, m_Bottom;
    double m_Scale;
    std::unique_ptr<QImage> m_pImage;
    std::unique_ptr<CDC> m_pDC;
    QFont m_Font;
    int m_PrintState = 0;
};

class SORVANE_API BmpDcArray {
public:
    BmpDcArray();
    virtual ~BmpDcArray();
    BmpDcArray(const BmpDcArray&) = delete;
    BmpDcArray& operator=(const BmpDcArray&) = delete;

    // The array owns the bitmap from then on (null is ignored).
    void Add(BmpDc* page);
    void Clear();
    size_t Size() const { return m_Pages.size(); }
    BmpDc* At(size_t index) const {
        return index < m_Pages.size() ? m_Pages[index].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<BmpDc>> m_Pages;
};

// A rule's sample pictures for the rule tree: its key in table map, the array they go into.
template <>
struct BusPayload<MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE> : BusArgs<const std::string*, BmpDcArray*> {};

// Fills the target's bitmap from the source's, scaled to the target's size, with the print
// preview's tone maps (darker strokes stay readable when shrunk): map A on the source pixels,
// map B on the result. Each target pixel takes the darkest pixel of the source area it stands
// for (the nearest pixel when the target is larger), so a stroke one pixel wide stays visible
// at every size; a source drawn at a scale above 1 is read at its own resolution. The source
// bitmap is not changed.
SORVANE_API void StretchToneCopy(BmpDc* source, BmpDc* target);

// The tone maps on one pixel 0xAARRGGBB (the fourth byte is kept).
SORVANE_API uint32_t ToneMapA(uint32_t pixel);
SORVANE_API uint32_t ToneMapB(uint32_t pixel);
