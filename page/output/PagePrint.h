#pragma once
// The page control's own print interface: it cuts a rectangle of the sheet into pages that
// fit the paper's printable area (the paper less its margins in millimetres) and draws one
// of them at a time onto a printer context. The program prints through the print preview
// (PrintFrm.h); this interface is offered to callers that drive a printer themselves.
//
// PrintInit(dc, area): with the device's size in pixels (HORZRES, VERTRES) and millimetres
// (HORZSIZE, VERTSIZE), one page holds PW = (HORZSIZE - left - right) x 3.79 by
// PH = (VERTSIZE - top - bottom) x 3.78 sheet pixels; the printable area starts at the left
// and top margins. Drawing uses logical units of `factor` device pixels (HORZRES / 450, at
// least 1); the ratios of logical units to sheet pixels and the printable area are kept in
// those units. The area is cut row by row from its top and column by column from its left
// (the last row and column at the area's edge); pages are numbered from 0.
// User-interface thread only.
#include <map>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class PageData;

class SORVANE_API PagePrint {
public:
    // Options.
    enum : int { kLeftMargin = 3, kTopMargin = 4, kRightMargin = 5, kBottomMargin = 6, kFlag = 10 };

    // The number of pages; 0 without a device or when the margins leave no paper.
    int PrintInit(CDC* dc, const CRect& area);
    // Draws the page's part of the sheet (for output) mapped onto the printable area and cut
    // to it; 1 for a page number that PrintInit did not make, else 0.
    int PrintPage(PageData& page, CDC* dc, int number);
    // 1..5000 is stored (0); anything else is refused (1). The scale is not used in drawing.
    int PrintSetScale(int percent);
    // Margins in millimetres and the flag (stored as 0 or 1); other options are ignored. 0.
    int PrintSetOption(int option, long value);
    // 0 with the value, or 1 with 0 for an unknown option.
    int PrintGetOption(int option, long* value) const;

    const std::map<int, CRect>& GetPages() const { return m_Pages; }
    int GetScale() const { return m_Scale; }
    int GetFactor() const { return m_Factor; }
    double GetHorzRatio() const { return m_HorzRatio; }
    double GetVertRatio() const { return m_VertRatio; }
    // In logical units.
    const CRect& GetPrintable() const { return m_Printable; }
    CSize GetDeviceSize() const { return {m_DeviceWidth, m_DeviceHeight}; }

private:
    std::map<int, CRect> m_Pages;
    long m_Margins[4] = {25, 25, 25, 25};  // left, top, right, bottom
    int m_Flag = 1;
    int m_Scale = 100;
    int m_Factor = 7;
    double m_VertRatio = 1;
    double m_HorzRatio = 1;
    CRect m_Printable;
    int m_DeviceWidth = 0;
    int m_DeviceHeight = 0;
};
