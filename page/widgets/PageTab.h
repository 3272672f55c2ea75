#pragma once
// The sheet tab strip of the page control: up to 64 named tabs, each with a caller's key and
// its own colours, one of them current; a strip wider than the window scrolls with its own
// small scroll bar. The page control gives it no height and nothing adds tabs yet; its
// operations answer 0 on success and 1 on failure. User-interface thread only.
#include <QFont>
#include <QWidget>
#include <string>
#include <vector>

#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"

class QScrollBar;

class SORVANE_API CPageTab : public QWidget {
public:
    static constexpr int kMaxTabs = 64;

    explicit CPageTab(QWidget* parent);
    ~CPageTab() override;

    // Appends a tab; 1 when the strip is full.
    int AddTab(const std::wstring& name, long key);
    // Inserts at 0..count (count appends); 1 for another index or a full strip.
    int InsertTab(int index, const std::wstring& name, long key);
    // Removes the first tab with the key; 1 when none has it.
    int DeleteTab(long key);
    // Makes the first tab with the key current and scrolls it into view; 1 when none has it.
    int SetCurrentTab(long key);
    int GetCurrentTab() const { return m_Current; }
    int SetTabBackColor(long key, COLORREF color);
    int SetTabTextColor(long key, COLORREF color);
    int GetTabCount() const { return static_cast<int>(m_Tabs.size()); }
    int GetScrollMax() const { return m_ScrollMax; }
    int GetScrollPos() const { return m_Scroll; }
    // The tab's left edge in the strip before scrolling.
    int TabLeft(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Tab {
        std::wstring name;
        long key;
        int width;
        COLORREF text;
        COLORREF back;
        COLORREF selectedText;
        COLORREF selectedBack;
    };

    int IndexOf(long key) const;
    Tab MakeTab(const std::wstring& name, long key) const;
    void UpdateScrollMax();
    void ScrollToTab(int index);
    void SetScroll(int offset);

    std::vector<Tab> m_Tabs;
    int m_Current = 0;
    int m_Scroll = 0;
    int m_ScrollMax = 0;
    int m_ScrollBarWidth;
    QFont m_Font;
    bool m_bInResizeZone = false;
    bool m_bResizing = false;
    QScrollBar* m_pScrollBar;
};
