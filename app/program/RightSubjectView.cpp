/*
 * Creates the page control, publishes it as the shell's page and hands two bus requests on to the
 * loadRule callback and the page. The page is published before the bus is subscribed, and teardown
 * runs in the order unsubscribe, withdraw, delete.
 */
#include "app/program/RightSubjectView.h"

#include "interfaces/BusIds.h"
#include "page/widgets/PageCtrl.h"

CRightSubjectView::CRightSubjectView(LoadRule loadRule, QWidget* parent)
    : QWidget(parent), loadRule_(std::move(loadRule)), page_(new CPageCtrl(this)) {
    // The empty rectangle is only a start; resizeEvent gives the page its real size.
    page_->CreatePage(CRect{0, 0, 0, 0}, this);
    CPageCtrl::SetShellPageCtrl(page_);
    msg_.Subscribe<MSG_IDLE, &CRightSubjectView::f_MSG_IDLE>(this);
    msg_.Subscribe<MSG_LOAD_RULE_STR, &CRightSubjectView::f_MSG_LOAD_RULE_STR>(this);
    msg_.Subscribe<MSG_SAVE_PAGE_SETTINGS, &CRightSubjectView::f_MSG_SAVE_PAGE_SETTINGS>(this);
}

CRightSubjectView::~CRightSubjectView() {
    msg_.UnsubscribeAll();
    // Withdrawn only if it is still this page, so a page published later by another view stays in
    // place.
    if (CPageCtrl::GetShellPageCtrl() == page_)
        CPageCtrl::SetShellPageCtrl(nullptr);
    delete page_;
    page_ = nullptr;
}

void CRightSubjectView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (page_)
        page_->setGeometry(0, 0, width(), height());
}

intptr_t CRightSubjectView::f_MSG_IDLE() {
    return -1;
}

// The callback's result is dropped: the answer is 0 whether or not the rule was loaded.
intptr_t CRightSubjectView::f_MSG_LOAD_RULE_STR(const std::string* text) {
    if (text && loadRule_)
        loadRule_(*text);
    return 0;
}

intptr_t CRightSubjectView::f_MSG_SAVE_PAGE_SETTINGS() {
    if (page_)
        page_->SaveSettingsData();
    return 0;
}
