/*
 * Finds a tab by the id kept in its tab data, not by position, so a view can be swapped in place.
 */
#include "app/program/LeftTabView.h"

#include <QTabBar>
#include <QVariant>

CLeftTabView::CLeftTabView(QWidget* parent) : QTabWidget(parent) {
    setTabPosition(QTabWidget::South);
    AddView(new QWidget, QStringLiteral("出题规则"), kRuleTab);
    AddView(new QWidget, QStringLiteral("题目保存"), kSubjectTab);
}

int CLeftTabView::IndexOf(int id) const {
    for (int i = 0; i < count(); ++i)
        if (tabBar()->tabData(i).toInt() == id)
            return i;
    return -1;
}

int CLeftTabView::AddView(QWidget* view, const QString& label, int id) {
    int index = IndexOf(id);
    if (index >= 0) {
        // removeTab only detaches the page and can move the selection, so the widget and the
        // current state are noted first.
        QWidget* old = widget(index);
        const bool current = currentIndex() == index;
        removeTab(index);
        delete old;
        index = insertTab(index, view, label);
        if (current)
            setCurrentIndex(index);
    } else {
        index = addTab(view, label);
    }
    // A new tab carries no data, which IndexOf would read as 0, the id of kRuleTab.
    tabBar()->setTabData(index, id);
    return index;
}

QWidget* CLeftTabView::View(int id) const {
    const int index = IndexOf(id);
    return index >= 0 ? widget(index) : nullptr;
}
