#pragma once
// The rule view: a scrolling view that owns the rule head (CRuleHead) and moves it with the
// scroll position; the scroll range is the head's size. Creating the head loads the rule
// family; its rules map becomes the program's rules map (g_pRulesMap) while the view lives.
//
// Bus (UI thread; subscribed while the view lives):
//   MSG_IDLE           nothing; -1
//   MSG_RULE_GENERATE  runs the rule frame's "生成题目" (the generate function); 0
//   MSG_SERVICE_STATE  0 when the service can be used (serviceReady), else 0xFFFFFF
#include <QAbstractScrollArea>
#include <functional>

#include "foundation/bindings/Msg.h"

class CRuleHead;

class CRightRuleView final : public QAbstractScrollArea {
public:
    static constexpr const char* kMsgClassName = "CRightRuleView";

    CRightRuleView(std::function<void()> generate, std::function<bool()> serviceReady,
                   QWidget* parent = nullptr);
    ~CRightRuleView() override;

    CRuleHead* Head() const { return head_; }
    // With no rule shown yet, shows the first rule of the rules map with its own settings.
    void ShowDefaultRule();
    // Scroll range from the head's size; the head follows the scroll position.
    void Relayout();

    intptr_t f_MSG_IDLE();
    intptr_t f_MSG_RULE_GENERATE();
    intptr_t f_MSG_SERVICE_STATE();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::function<void()> generate_;
    std::function<bool()> serviceReady_;
    CRuleHead* head_;
    Msg<CRightRuleView> msg_;
};
