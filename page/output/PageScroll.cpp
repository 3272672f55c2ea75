/*
 * Turns scroll actions of Qt sliders into SB_ requests for an owner and computes the position a
 * request leads to. An action passes through OnAction to the handler; the owner answers by calling
 * SetScrollInfo with the new position. The bar counts in steps of m_Unit, while the handler and
 * SetScrollInfo use the unscaled measure, so each crossing multiplies or divides by it.
 */
#include "page/output/PageScroll.h"

#include <algorithm>
#include <cstdint>
#include <utility>

int ScrollPosition(int request, int pos, int maximum, int line, int page, int thumb) {
    // Held in 64 bits so that a large step cannot overflow before the clamp.
    int64_t next = pos;
    switch (request) {
        case SB_LINEUP:
            next -= line;
            break;
        case SB_LINEDOWN:
            next += line;
            break;
        case SB_PAGEUP:
            next -= page;
            break;
        case SB_PAGEDOWN:
            next += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            next = thumb;
            break;
        case SB_TOP:
            next = 0;
            break;
        case SB_BOTTOM:
            next = maximum;
            break;
        default:
            break;
    }
    // An unknown request keeps the position, though still clamped. With pos 10 and page 30,
    // SB_PAGEUP gives -20 and so 0. A negative maximum counts as 0, since clamp needs ordered
    // bounds.
    return static_cast<int>(std::clamp<int64_t>(next, 0, std::max(maximum, 0)));
}

ScrollBarBase::ScrollBarBase(Qt::Orientation orientation, QWidget* parent, Handler handler)
    : QScrollBar(orientation, parent), m_Handler(std::move(handler)) {
    // This signal comes from slider actions, not from setValue, so SetScrollInfo can be called
    // inside the handler without calling it again.
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnAction(action); });
}

void ScrollBarBase::SetScrollInfo(int total, int page, int position) {
    m_Unit = orientation() == Qt::Vertical ? ScrollUnit(total) : 1;
    const int units = total / m_Unit;
    const int pageUnits = std::max(0, page / m_Unit);
    // The range must precede setValue, which limits the value to the current range. With a unit of
    // 10, a total of 50000 and a page of 800 give 0 to 4920; a page larger than the total gives 0
    // to 0.
    setRange(0, std::max(0, units - pageUnits));
    setPageStep(std::max(1, pageUnits));
    setSingleStep(1);
    setValue(position / m_Unit);
}

void ScrollBarBase::OnAction(int action) {
    int request;
    switch (action) {
        case SliderSingleStepSub:
            request = SB_LINEUP;
            break;
        case SliderSingleStepAdd:
            request = SB_LINEDOWN;
            break;
        case SliderPageStepSub:
            request = SB_PAGEUP;
            break;
        case SliderPageStepAdd:
            request = SB_PAGEDOWN;
            break;
        case SliderToMinimum:
            request = SB_TOP;
            break;
        case SliderToMaximum:
            request = SB_BOTTOM;
            break;
        case SliderMove:
            request = SB_THUMBTRACK;
            break;
        default:
            return;
    }
    // The owner sets the bar again (SetScrollInfo), and the slider keeps that position
    // instead of taking its own step.
    if (m_Handler)
        m_Handler(request, sliderPosition() * m_Unit);
}

// This and the constructors below only fix the orientation, which decides in SetScrollInfo whether
// ScrollUnit applies.
PageVScroll::PageVScroll(QWidget* parent, Handler handler)
    : ScrollBarBase(Qt::Vertical, parent, std::move(handler)) {}

PageHScroll::PageHScroll(QWidget* parent, Handler handler)
    : ScrollBarBase(Qt::Horizontal, parent, std::move(handler)) {}

OSVScroll::OSVScroll(QWidget* parent, Handler handler)
    : ScrollBarBase(Qt::Vertical, parent, std::move(handler)) {}

OSHScroll::OSHScroll(QWidget* parent, Handler handler)
    : ScrollBarBase(Qt::Horizontal, parent, std::move(handler)) {}

PrintVScroll::PrintVScroll(QWidget* parent, Handler handler)
    : ScrollBarBase(Qt::Vertical, parent, std::move(handler)) {}

// Being horizontal, it keeps a unit of 1 and reports slider positions unscaled.
PrintHScroll::PrintHScroll(QWidget* parent, Handler handler)
    : ScrollBarBase(Qt::Horizontal, parent, std::move(handler)) {}
