#pragma once
// What the relation and formula editors report to their parent window, kept for the tests,
// the constant test both are given, and the fixture that types into either.
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/crindle/CRelationEdit.h"

// Keeps the last message, text and state the editor reported, and how many reports came.
class ReportingParent : public QWidget {
public:
    bool event(QEvent* e) override {
        if (e->type() != kRelationEditEvent)
            return QWidget::event(e);
        const auto* r = static_cast<RelationEditEvent*>(e);
        if (r->Code() == RelationEditEvent::kMessage)
            message = r->Text();
        else if (r->Code() == RelationEditEvent::kText)
            text = r->Text();
        else if (r->Code() == RelationEditEvent::kState)
            state = r->Value();
        ++reports;
        return true;
    }
    std::wstring message = L"-";
    std::wstring text = L"-";
    intptr_t state = -1;
    int reports = 0;
};

// A constant passes when it is digits with '.' or "&n/m", not ending in '.'.
inline bool Digits(const std::wstring& text) {
    return !text.empty() && text.find_first_not_of(L"0123456789.&/") == std::wstring::npos &&
           text.back() != L'.';
}

// An editor on a reporting parent, with Digits as its constant test.
template <class Edit>
class SignEditTest : public ::testing::Test {
protected:
    SignEditTest() : edit(new Edit(&parent)) { edit->SetpFun(Digits); }
    // Each character through the editor's character handler.
    void Type(const std::wstring& chars) {
        for (wchar_t c : chars)
            edit->OnChar(c);
    }
    ReportingParent parent;
    Edit* edit;
};
