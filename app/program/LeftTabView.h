#pragma once
// The left tab view: the tabs "出题规则" (the rule tree) and "题目保存" (the problem-set
// list). Each tab is known by an id; AddView puts a widget in the tab of that id (replacing
// what it showed, which is deleted) or adds a new tab for a new id. Until the rule tree and
// the problem-set list are put in, both tabs show an empty placeholder.
#include <QTabWidget>

class CLeftTabView final : public QTabWidget {
public:
    enum TabId : int { kRuleTab = 0, kSubjectTab = 1 };

    explicit CLeftTabView(QWidget* parent = nullptr);

    // The widget becomes the view of the tab (the tab view owns it); returns its index.
    int AddView(QWidget* view, const QString& label, int id);
    // The widget of the tab of the id; null when there is none.
    QWidget* View(int id) const;

private:
    int IndexOf(int id) const;
};
