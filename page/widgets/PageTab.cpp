/*
 * Keeps an ordered row of tabs, draws them as slanted, overlapping shapes and scrolls them when
 * they are wider than the strip. Tab positions are not stored: each is the sum of the widths
 * before it less the scroll offset, so painting, hit testing and scrolling share one calculation.
 * Operations that change the row recompute the scroll limit, which clamps the offset and repaints.
 * The offset lives both here and in the scroll bar, and SetScroll keeps the two equal.
 */
#include "page/widgets/PageTab.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "page/paint/CDC.h"

namespace {

constexpr int kSlant = 7;       // the slanted left edge of a tab
constexpr int kResizeZone = 7;  // the rightmost pixels of the strip

}  // namespace

CPageTab::CPageTab(QWidget* parent)
    : QWidget(parent),
      m_ScrollBarWidth(2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent)),
      m_Font(MakeFont(14, 500, false, false, L"Arial")),
      m_pScrollBar(new QScrollBar(Qt::Horizontal, this)) {
    m_pScrollBar->setSingleStep(5);
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) { SetScroll(value); });
    // Without tracking, move events arrive only while a button is down, and the cursor would not
    // change on hover.
    setMouseTracking(true);
}

CPageTab::~CPageTab() = default;

// The width is measured once, here; its 10 extra pixels match the text's indent in paintEvent.
CPageTab::Tab CPageTab::MakeTab(const std::wstring& name, long key) const {
    const QFontMetrics metrics(m_Font);
    return {name,
            key,
            metrics.horizontalAdvance(QString::fromStdWString(name)) + 10,
            GetSysColor(COLOR_WINDOWTEXT),
            GetSysColor(COLOR_BTNFACE),
            RGB(0, 0, 0),
            RGB(255, 255, 255)};
}

// Adding does not check for duplicate keys, so the first match wins; -1 means none.
int CPageTab::IndexOf(long key) const {
    for (size_t i = 0; i < m_Tabs.size(); ++i) {
        if (m_Tabs[i].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

// An index past the end gives the total width, which UpdateScrollMax relies on.
int CPageTab::TabLeft(int index) const {
    int left = 0;
    for (int i = 0; i < index && i < GetTabCount(); ++i)
        left += m_Tabs[static_cast<size_t>(i)].width;
    return left;
}

int CPageTab::AddTab(const std::wstring& name, long key) {
    if (GetTabCount() >= kMaxTabs)
        return 1;
    m_Tabs.push_back(MakeTab(name, key));
    UpdateScrollMax();
    return 0;
}

int CPageTab::InsertTab(int index, const std::wstring& name, long key) {
    if (index == GetTabCount())
        return AddTab(name, key);
    if (index < 0 || index > GetTabCount() || GetTabCount() >= kMaxTabs)
        return 1;
    m_Tabs.insert(m_Tabs.begin() + index, MakeTab(name, key));
    // Keeps the same tab current: with tab 2 current, an insertion at 1 moves it to 3.
    if (m_Current >= index)
        ++m_Current;
    UpdateScrollMax();
    update();
    return 0;
}

int CPageTab::DeleteTab(long key) {
    const int index = IndexOf(key);
    if (index < 0)
        return 1;
    m_Tabs.erase(m_Tabs.begin() + index);
    if (index == m_Current)
        m_Current = 0;  // the new first tab
    else if (index < m_Current)
        --m_Current;
    UpdateScrollMax();
    update();
    return 0;
}

int CPageTab::SetCurrentTab(long key) {
    const int index = IndexOf(key);
    if (index < 0)
        return 1;
    m_Current = index;
    ScrollToTab(index);
    update();
    return 0;
}

int CPageTab::SetTabBackColor(long key, COLORREF color) {
    const int index = IndexOf(key);
    if (index < 0)
        return 1;
    // Only the unselected colour changes; the current tab is drawn with selectedBack.
    m_Tabs[static_cast<size_t>(index)].back = color;
    update();
    return 0;
}

int CPageTab::SetTabTextColor(long key, COLORREF color) {
    const int index = IndexOf(key);
    if (index < 0)
        return 1;
    m_Tabs[static_cast<size_t>(index)].text = color;
    update();
    return 0;
}

// For example, tabs 300 wide, a 34 pixel scroll bar and a 200 pixel strip give an excess of 134
// and a limit of 154. The extra 20 leaves room for the last tab's slant and for ScrollToTab's
// margin of 19.
void CPageTab::UpdateScrollMax() {
    const int excess = TabLeft(GetTabCount()) + m_ScrollBarWidth - width();
    m_ScrollMax = excess > 0 ? excess + 20 : 0;
    // setRange can change the bar's value and so call SetScroll, which needs the new m_ScrollMax
    // already in place.
    m_pScrollBar->setRange(0, m_ScrollMax);
    SetScroll(m_Scroll);
}

void CPageTab::SetScroll(int offset) {
    m_Scroll = std::clamp(offset, 0, m_ScrollMax);
    // setValue comes back here through valueChanged; by then the values are equal, so the
    // recursion ends.
    if (m_pScrollBar->value() != m_Scroll)
        m_pScrollBar->setValue(m_Scroll);
    update();
}

void CPageTab::ScrollToTab(int index) {
    const int left = TabLeft(index) - m_Scroll;
    const int right = left + m_Tabs[static_cast<size_t>(index)].width;
    // Leaves 5 pixels before the tab; for the first tab the target is -5, which SetScroll clamps
    // to 0.
    if (left < 5)
        SetScroll(m_Scroll + left - 5);
    else if (right + 19 > width() - m_ScrollBarWidth)
        SetScroll(m_Scroll + right + 19 - (width() - m_ScrollBarWidth));
}

void CPageTab::resizeEvent(QResizeEvent*) {
    m_pScrollBar->setGeometry(width() - m_ScrollBarWidth - kResizeZone, 0, m_ScrollBarWidth,
                              height());
    UpdateScrollMax();
}

void CPageTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(GetSysColor(COLOR_BTNFACE)));
    painter.setFont(m_Font);
    const int h = height();
    const auto drawTab = [&](int index, bool current) {
        const Tab& tab = m_Tabs[static_cast<size_t>(index)];
        const int x = TabLeft(index) - m_Scroll;
        const QPolygon shape({QPoint(x, h - 1), QPoint(x + kSlant, 0),
                              QPoint(x + tab.width + kSlant, 0), QPoint(x + tab.width, h - 1)});
        painter.setPen(Qt::black);
        painter.setBrush(ToQColor(current ? tab.selectedBack : tab.back));
        painter.drawPolygon(shape);
        painter.setPen(ToQColor(current ? tab.selectedText : tab.text));
        painter.drawText(QRect(x + 10, 0, tab.width, h), Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdWString(tab.name));
        if (current) {
            painter.setPen(ToQColor(tab.selectedBack));
            painter.drawLine(x + 1, h - 1, x + tab.width - 1, h - 1);
        }
    };
    for (int i = 0; i < GetTabCount(); ++i) {
        if (i != m_Current)
            drawTab(i, false);
    }
    // Drawn last because each tab's slant reaches 7 pixels into the next one. The test also covers
    // an empty strip, where m_Current is 0.
    if (m_Current < GetTabCount())
        drawTab(m_Current, true);
    // The strip's 3D bottom edge.
    const QColor lines[4] = {Qt::black, ToQColor(GetSysColor(COLOR_BTNSHADOW)),
                             ToQColor(GetSysColor(COLOR_BTNFACE)), Qt::white};
    for (int i = 0; i < 4 && i < h; ++i) {
        painter.setPen(lines[i]);
        painter.drawLine(0, h - 1 - i, width(), h - 1 - i);
    }
}

void CPageTab::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (x >= width() - kResizeZone) {
        m_bResizing = true;  // held until the button is released; nothing else changes
        return;
    }
    for (int i = 0; i < GetTabCount(); ++i) {
        const int left = TabLeft(i) - m_Scroll;
        // The hit area ignores the slant and runs 2 pixels into the next tab, where the earlier
        // tab wins.
        if (x >= left && x < left + m_Tabs[static_cast<size_t>(i)].width + 2) {
            m_Current = i;
            ScrollToTab(i);
            update();
            return;
        }
    }
}

void CPageTab::mouseReleaseEvent(QMouseEvent*) {
    m_bResizing = false;
}

void CPageTab::mouseMoveEvent(QMouseEvent* event) {
    m_bInResizeZone = event->position().toPoint().x() >= width() - kResizeZone;
    // The resize cursor stays during a press even when the pointer leaves the zone.
    setCursor(m_bInResizeZone || m_bResizing ? Qt::SizeHorCursor : Qt::ArrowCursor);
}
