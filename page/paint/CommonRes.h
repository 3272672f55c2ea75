#pragma once
// The shared drawing kit of the cell templates: the pens and the dither brush they share, the
// hit tests of a cell's rectangle and delete button, and small drawings (backgrounds, bitmaps,
// 3D frames, the delete button, a block's handles, a bitmap with white left out). One instance
// lives in the page geometry and is reachable through CommonRes::Instance(); the pens are plain
// values, made when asked for.
#include <QBrush>
#include <QImage>
#include <QPen>

#include "foundation/bindings/globalPtr.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CDC;

class SORVANE_API CommonRes : public globalPtr<CommonRes> {
public:
    // Depth 1, no grid, the dither brush; becomes the live instance.
    CommonRes();
    ~CommonRes();

    // The live instance (as this library records it), or null.
    static CommonRes* Instance();
    // The number of nested lines of a recessed or raised frame: the live instance's, else 1.
    static int Depth();

    int Get3DDepth() const { return m_3DDepth; }
    int GetGridFlag() const { return m_bGrid; }
    const QBrush& GetDitherBrush() const { return m_DitherBrush; }

    // Solid pens, 1 pixel wide.
    static QPen GetBorderPen();     // RGB(0,128,0)
    static QPen GetLightPen();      // RGB(225,225,225)
    static QPen GetDarkPen();       // COLOR_BTNSHADOW
    static QPen GetFacePen();       // COLOR_BTNFACE
    static QPen Get3DLightPen();    // COLOR_BTNHIGHLIGHT
    static QPen Get3DDarkPen();     // COLOR_BTNSHADOW
    static QPen GetDefBorderPen();  // RGB(220,220,220)

    // 1 when the point lies in the rectangle, edges included.
    static int OverRect(CRect rect, CPoint point);
    // 1 when the point lies on or inside the delete button of the cell rectangle.
    static int OverCircle(CRect rect, CPoint point);
    // The delete button in the cell's top-right corner: a cross, or, with the pointer on the
    // button, a filled circle (darker while the left button is down) with a white cross.
    static void DrawDeleteButton(CDC* dc, const CRect& rect, CPoint cursor);
    // Three nested squares (half-sizes 3, 2, 1) around the point in the handle colour (blue).
    static void DrawHandle(CDC* dc, int x, int y);
    // The bitmap centred on the point, white being transparent.
    static void DrawMaskedBitmap(const QImage& bitmap, CDC* dc, int x, int y);
    // Transparent background mode; the rectangle filled with the colour.
    static void DrawBackground(CDC* dc, CRect* rect, COLORREF color);
    // Fills the rectangle with the background and stretches the whole image into it;
    // returns the rectangle's width.
    static int DrawBitmap(CDC* dc, const QImage* image, CRect* rect, COLORREF background);
    // Sunken and raised frames; each shrinks the rectangle to the inside of the frame.
    static void Draw3DRecess(CDC* dc, CRect& rect);
    static void Draw3DRaised(CDC* dc, CRect& rect);
    // The depth's nested lines along the rectangle's edges: top-left in the 3D dark pen and
    // bottom-right in the 3D light pen when sunken, the other way round when raised.
    static void DrawDepthFrame(CDC* dc, const CRect& rect, bool sunken);
    // Does nothing.
    static void FillDitheredRect(CDC* dc, const CRect& rect);
    // An 8x8 checkerboard of COLOR_BTNFACE and COLOR_BTNHIGHLIGHT (rows 0xAA, 0x55, ...).
    static QImage CreateDitherBitmap();

private:
    int m_3DDepth = 1;
    int m_bGrid = 0;
    QBrush m_DitherBrush;
};
