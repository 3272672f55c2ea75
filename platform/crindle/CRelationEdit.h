#pragma once
// CRelationEdit: the one-line editor of a dependency's relation, an expression over letters,
// constants and the signs ＋ － × ÷ ("B＋C×2").
//
// Characters reach it typed or from a keypad (OnChar, the character handler): a letter among
// the usable letters (SetCanSyms; a lower-case letter counts as upper case), a digit or '.',
// one of '+', '-', '*', '/' (or the signs themselves), written as ＋ － × ÷, and backspace (8),
// which deletes the selection or the character before the cursor. Any other character is
// refused. Longer constants (a fraction "1&1/2", a recurring decimal "0.3:1") come in as
// replaced text (ReplaceSel).
//
// After every change of its text the editor checks it and tells its parent widget, with a
// RelationEditEvent sent at once: first kMessage with what is wrong (empty when nothing), then
// kState with 0 when the relation can be stored, 1 when it cannot. A relation is the empty text
// or operands joined by single signs; an operand is a usable letter or a constant, a run of
// digits and ". & / :" that the check function accepts (SetpFun; without one no constant
// passes).
//
// User-interface thread only.
#include <QEvent>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/crindle/SignEdit.h"

// The editor's report to its parent (the window message WM_USER + 20 of the original).
constexpr QEvent::Type kRelationEditEvent = static_cast<QEvent::Type>(QEvent::User + 20);

class RelationEditEvent final : public QEvent {
public:
    // kText: the formula editor (CFormulaRichEdit.h) reports its text with it.
    enum Code : int { kMessage = 1, kText = 2, kState = 3 };

    RelationEditEvent(int code, std::wstring text, intptr_t value)
        : QEvent(kRelationEditEvent), code_(code), text_(std::move(text)), value_(value) {}
    int Code() const { return code_; }
    // kMessage: the text to show; kText: the editor's text.
    const std::wstring& Text() const { return text_; }
    // kState: 0 the relation can be stored, 1 it cannot.
    intptr_t Value() const { return value_; }

private:
    int code_;
    std::wstring text_;
    intptr_t value_;
};

class CRelationEdit : public CSignEdit {
public:
    using CheckFunction = std::function<bool(const std::wstring&)>;
    explicit CRelationEdit(QWidget* parent = nullptr);
    ~CRelationEdit() override;

    // How a constant is checked.
    void SetpFun(CheckFunction check);
    // The letters the relation may use; the text is checked again.
    void SetCanSyms(const std::wstring& letters);
    // What is wrong with the text, empty when it can be stored.
    std::wstring Check() const;

protected:
    wchar_t Typed(wchar_t c) const override;

private:
    void Report();

    CheckFunction m_check;
    std::wstring m_letters;
};
