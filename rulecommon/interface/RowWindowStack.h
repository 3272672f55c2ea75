#pragma once
// The row windows of a rule panel stacked under a line of the panel, and the shift of the
// controls below them.
//
// A panel keeps its operation rows (one row window each) in one column between two lines: the
// rows start a few pixels below the top line; adding a row moves every control from the bottom
// line down by the row's height, removing one closes the gap. RowWindowStack<Row> holds the
// windows of one column in screen order and places, removes and deletes them; what moves the
// controls below is the panel's (ShiftControlsBelow for the usual panel): a panel with two
// columns side by side moves them only when the longer column grows or shrinks. The stack
// answers its rows' requests (RowMessage.h): it removes a row, and it reads the record of a row
// to copy (the row's Generate) and hands it to the panel, which places the copy.
//
// The windows are children of the panel; the stack owns them and deletes those it still holds
// when it ends. User-interface thread only.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/RowMessage.h"

// Pixels between a panel's top line and its first row window, and between the top line's top
// and the bottom line while the panel has no rows.
constexpr int kRowWindowGap = 2;
constexpr int kEmptyRowsGap = 10;

// Moves every direct child of the panel whose top is at or below the line's top by dy pixels
// (except `fixed`, which may be null), grows the panel rectangle by dy at the bottom and asks
// the panel's parent, if any, for a new layout (kRequestLayoutEvent, sent).
inline void ShiftControlsBelow(QWidget& panel, const QWidget& line, int dy, CRect& rect,
                               const QWidget* fixed = nullptr) {
    const int from = line.y();
    for (QWidget* control : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->y() >= from && control != fixed)
            control->move(control->x(), control->y() + dy);
    }
    rect.bottom += dy;
    if (QWidget* parent = panel.parentWidget()) {
        QEvent request(kRequestLayoutEvent);
        QCoreApplication::sendEvent(parent, &request);
    }
}

template <class Row>
class RowWindowStack {
public:
    // Moves the controls below the stack by dy pixels.
    using Shift = std::function<void(int dy)>;

    RowWindowStack() = default;
    RowWindowStack(const RowWindowStack&) = delete;
    RowWindowStack& operator=(const RowWindowStack&) = delete;
    ~RowWindowStack() {
        for (Row* window : m_windows)
            delete window;
    }

    // The windows sit dx pixels right of the line's left edge (negative: left of it), the
    // first one `gap` pixels below the line's bottom, each next one a row's height lower.
    // `shift` runs before a window is placed (with its height) and after one is taken out
    // (with minus its height), when the stack already holds the new count.
    void Anchor(const QWidget* line, int dx, int gap, Shift shift) {
        m_line = line;
        m_dx = dx;
        m_gap = gap;
        m_shift = std::move(shift);
    }

    // Anchors the stack (Anchor) with the first window kRowWindowGap pixels below the line,
    // and moves the controls below (`shift`) so that the line `bottom` sits kEmptyRowsGap
    // pixels under the line's top, where it stays while the stack is empty; nothing moves when
    // it sits there already.
    void AnchorEmpty(const QWidget* line, const QWidget& bottom, int dx, Shift shift) {
        Anchor(line, dx, kRowWindowGap, std::move(shift));
        const int dy = line->y() + kEmptyRowsGap - bottom.y();
        if (dy != 0 && m_shift)
            m_shift(dy);
    }

    // True while fewer than `max` windows exist; otherwise the box "太多运算规则！" tells the
    // user so and the answer is false.
    bool HasRoom(std::size_t max) const {
        if (m_windows.size() < max)
            return true;
        plat::MessageBox(L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01", L"",
                         plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }

    // Moves the controls below down by the window's height, places the window under the
    // others, shows it and takes it.
    void Place(Row* window) {
        const int height = window->height();
        if (m_shift)
            m_shift(height);
        const int before = static_cast<int>(m_windows.size());
        window->move(m_line->x() + m_dx, m_line->y() + m_line->height() + m_gap + height * before);
        window->show();
        m_windows.push_back(window);
    }

    // Takes the window out, moves the windows under it up by its height, deletes it and
    // moves the controls below up. `later`: the window is in one of its own handlers, so it
    // is hidden now and deleted when control returns to the event loop. False (nothing done)
    // when the window is not one of the stack's.
    bool Remove(const QWidget* window, bool later) {
        auto found = std::find(m_windows.begin(), m_windows.end(), window);
        if (found == m_windows.end())
            return false;
        Row* row = *found;
        const int height = row->height();
        for (auto after = m_windows.erase(found); after != m_windows.end(); ++after)
            (*after)->move((*after)->x(), (*after)->y() - height);
        if (later) {
            row->hide();
            row->deleteLater();
        } else {
            delete row;
        }
        if (m_shift)
            m_shift(-height);
        return true;
    }

    // Removes every window, the last first, each deleted at once.
    void RemoveAll() {
        while (!m_windows.empty())
            Remove(m_windows.back(), false);
    }

    // A copy of the stack's window `window`: its record, as the window's Generate reads it,
    // goes to `add`, which may change it and places a window for it (or refuses). False,
    // nothing done, when the stack holds no such window.
    template <class Record, class Add>
    bool Copy(const QWidget* window, Add&& add) const {
        const Row* found = Find(window);
        if (!found)
            return false;
        Record record;
        found->Generate(record);
        std::forward<Add>(add)(record);
        return true;
    }

    // Answers a row's request to the panel (IsRowRequest) when the row is one of the stack's:
    // kRowRemoveEvent removes it (later: the request comes from the row's own button),
    // kRowCopyEvent copies it through `add` (Copy). False, nothing done, for another event
    // (RequestingRow) or a window the stack does not hold.
    template <class Record, class Add>
    bool Answer(QEvent* event, Add&& add) {
        const QWidget* window = RequestingRow(event);
        if (!window)
            return false;
        if (event->type() == kRowRemoveEvent)
            return Remove(window, true);
        return Copy<Record>(window, std::forward<Add>(add));
    }

    // The records of the windows, in screen order, as their Generate reads them.
    template <class Record>
    std::vector<Record> Records() const {
        std::vector<Record> records;
        records.reserve(m_windows.size());
        for (const Row* window : m_windows) {
            Record record;
            window->Generate(record);
            records.push_back(std::move(record));
        }
        return records;
    }

    // The stack's window that is `window`; null when it holds none such.
    Row* Find(const QWidget* window) const {
        auto found = std::find(m_windows.begin(), m_windows.end(), window);
        return found == m_windows.end() ? nullptr : *found;
    }

    // The windows, in screen order.
    const std::vector<Row*>& Windows() const { return m_windows; }
    std::size_t size() const { return m_windows.size(); }
    bool empty() const { return m_windows.empty(); }
    Row* back() const { return m_windows.back(); }

private:
    const QWidget* m_line = nullptr;
    int m_dx = 0;
    int m_gap = 0;
    Shift m_shift;
    std::vector<Row*> m_windows;
};
