/*
 * Shows one rule head in a scroll area and ties it to the bus. The constructor subscribes, creates
 * the head and publishes its map in g_pRulesMap; the destructor unsubscribes first, so no message
 * arrives while the map is withdrawn and the head deleted. Resizing, scrolling and the head's own
 * layout requests all end in Relayout, which places the head.
 */
#include "app/program/RightRuleView.h"

#include <QScrollBar>
#include <algorithm>

#include "interfaces/BusIds.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/ostrel/RuleHead.h"

CRightRuleView::CRightRuleView(std::function<void()> generate, std::function<bool()> serviceReady,
                               QWidget* parent)
    : QAbstractScrollArea(parent),
      generate_(std::move(generate)),
      serviceReady_(std::move(serviceReady)),
      head_(new CRuleHead(viewport())) {
    msg_.Subscribe<MSG_IDLE, &CRightRuleView::f_MSG_IDLE>(this);
    msg_.Subscribe<MSG_RULE_GENERATE, &CRightRuleView::f_MSG_RULE_GENERATE>(this);
    msg_.Subscribe<MSG_SERVICE_STATE, &CRightRuleView::f_MSG_SERVICE_STATE>(this);
    head_->Create();
    head_->show();
    if (RulesMap* rules = head_->RulesMapPtr())
        g_pRulesMap.store(rules);
    connect(head_, &CRuleHead::LayoutRequested, this, [this] { Relayout(); });
}

CRightRuleView::~CRightRuleView() {
    msg_.UnsubscribeAll();
    RulesMap* expected = head_->RulesMapPtr();
    // Clears the pointer only while it still holds this view's map, so a map published since by
    // another view stays.
    if (expected)
        g_pRulesMap.compare_exchange_strong(expected, nullptr);
    delete head_;
    head_ = nullptr;
}

void CRightRuleView::ShowDefaultRule() {
    RulesMap* rules = head_->RulesMapPtr();
    if (head_->GetRuleGUIId() != RULE_NONE || !rules)
        return;
    // The first rule whose own text loads is shown; null entries and failed loads are passed over.
    for (const auto& [id, rule] : *rules) {
        if (rule && head_->LoadRuleStr(rule->GenerateStr(), std::wstring()))
            break;
    }
    Relayout();
}

void CRightRuleView::Relayout() {
    const CRect rect = head_->GetDlgRect();
    const QSize client = viewport()->size();
    // With rect.right 900 and a viewport 600 wide the range is 0 to 300. If the viewport grows to
    // 800 the range becomes 0 to 100 and Qt pulls a value of 300 down to 100, so the values are
    // read only after the ranges are set.
    horizontalScrollBar()->setRange(0, std::max(0, rect.right - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, std::max(0, rect.bottom - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    head_->MoveWindow(-horizontalScrollBar()->value(), -verticalScrollBar()->value(),
                      client.width(), client.height());
}

void CRightRuleView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void CRightRuleView::scrollContentsBy(int, int) {
    Relayout();
}

intptr_t CRightRuleView::f_MSG_IDLE() {
    return -1;
}

intptr_t CRightRuleView::f_MSG_RULE_GENERATE() {
    if (generate_)
        generate_();
    return 0;
}

intptr_t CRightRuleView::f_MSG_SERVICE_STATE() {
    return serviceReady_ && serviceReady_() ? 0 : 0xFFFFFF;
}
