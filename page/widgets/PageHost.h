#pragma once
// What the page control's own windows (the page view, the in-place editor and the cell
// toolbar) ask of the control that holds them, beyond what the page model asks of it
// (iPageControl): the page, the in-place editor, where the view was laid out, the strips the
// scroll bars take, and the control's window, the parent of the view and the toolbar and the
// frame of the toolbar's coordinates. The page control implements it and hands itself to each
// of these windows when it makes them; they are its children and never outlive it, so they
// keep the pointer without owning it. User-interface thread only.
#include "page/model/iPageControl.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellEdit;
class PageData;
class QWidget;

class SORVANE_API iPageHost : public iPageControl {
public:
    // The page the control shows.
    virtual PageData& GetPageData() = 0;
    // The in-place editor of the page view; null before the view is made.
    virtual CellEdit* GetCellEdit() const = 0;
    // The view in the control's client coordinates, as last laid out.
    virtual const CRect& GetViewRect() const = 0;
    // The width of a vertical and the height of a horizontal scroll bar.
    virtual int GetScrollBarWidth() const = 0;
    virtual int GetScrollBarHeight() const = 0;
    // The control's window.
    virtual QWidget* ControlWindow() = 0;

protected:
    ~iPageHost() = default;
};
