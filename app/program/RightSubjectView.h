#pragma once
// The result view: the one view of the problem-set frame. It makes and owns the page control
// that the shell shows (published through CPageCtrl::SetShellPageCtrl while the view lives),
// keeps it filling the view, and answers two bus requests of the page's cells and menu:
//   MSG_IDLE                nothing; -1
//   MSG_LOAD_RULE_STR       wparam const std::string* rule text: the rule head loads it; 0
//   MSG_SAVE_PAGE_SETTINGS  the page saves its settings; 0
// User-interface thread only.
#include <QWidget>
#include <functional>
#include <string>

#include "foundation/bindings/Msg.h"

class CPageCtrl;

class CRightSubjectView final : public QWidget {
public:
    static constexpr const char* kMsgClassName = "CRightSubjectView";

    // loadRule: how a rule text reaches the rule head (false when it was not loaded).
    using LoadRule = std::function<bool(const std::string& ruleText)>;

    CRightSubjectView(LoadRule loadRule, QWidget* parent = nullptr);
    ~CRightSubjectView() override;

    CPageCtrl* Page() const { return page_; }

    intptr_t f_MSG_IDLE();
    intptr_t f_MSG_LOAD_RULE_STR(const std::string* text);
    intptr_t f_MSG_SAVE_PAGE_SETTINGS();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LoadRule loadRule_;
    CPageCtrl* page_;
    Msg<CRightSubjectView> msg_;
};
