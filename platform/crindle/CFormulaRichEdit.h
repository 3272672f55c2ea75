#pragma once
// CFormulaRichEdit: the one-line editor of a formula over the letters A to H ("A＋B＝C").
//
// Characters reach it typed or from a keypad (OnChar): a letter A to H (a lower-case one counts
// as upper case), a digit or '.', '+' '-' '*' '/' '=' written as ＋ － × ÷ ＝ (or the signs
// themselves), the brackets ( ) [ ] { } (full-width （ ） as ( )), and backspace (8), which
// deletes the selection or the character before the cursor. Any other character is refused.
// Longer constants (a fraction "1&1/2") come in as replaced text (ReplaceSel).
//
// A part of the formula can be merged: it is written between « and » and is the part that a
// question leaves blank. CheckMerge says what DoMerge would do with the selection: kCanMerge
// (the selection, marks around it, still gives a well-formed formula), kCanSplit (the
// selection is a merged part, with or without its marks) or kNoMerge.
//
// After every change of its text (OnEnChange, also called by the dialog that holds it) the
// editor writes what was pasted or set in its own signs (+ - * = and full-width brackets as
// above, lower-case letters A to H upper case; '/' stays, it belongs to a fraction constant),
// and tells its parent widget with RelationEditEvent (CRelationEdit.h) sent at once: first
// kMessage with the hint (empty for a well-formed or empty formula, else what is wrong), then
// kText with the text.
//
// CheckValid: the formula passes the grammar (FormulaGrammar.h) and every constant, a run of
// digits, '.', '&' and '/', passes the constant test (SetpFun; without one no constant passes).
//
// User-interface thread only.
#include <functional>
#include <string>

#include "platform/crindle/SignEdit.h"

class CFormulaRichEdit : public CSignEdit {
public:
    using ConstantTest = std::function<bool(const std::wstring&)>;
    enum MergeState : int { kCanMerge = 0, kCanSplit = 1, kNoMerge = 2 };

    explicit CFormulaRichEdit(QWidget* parent = nullptr);
    ~CFormulaRichEdit() override;

    // How a constant is tested.
    void SetpFun(ConstantTest test);
    // Re-reads the text, writes it in the editor's signs and reports to the parent.
    void OnEnChange();

    // Nonzero when the formula is well formed (above).
    int CheckValid() const;
    // The hint: "" for a well-formed or an empty formula, else what is wrong.
    std::wstring Hint() const;
    MergeState CheckMerge() const;
    // Merges or splits the selection as CheckMerge says; the new part stays selected. Nothing
    // for kNoMerge.
    void DoMerge();

    // A text in the editor's signs (above).
    static std::wstring Normalized(const std::wstring& text);

protected:
    wchar_t Typed(wchar_t c) const override;

private:
    // The first constant that the test refuses; "" when none.
    std::wstring RefusedConstant(const std::wstring& text) const;
    // Replaces the whole text, undoable, and selects [from, from + length).
    void ReplaceAll(const std::wstring& text, int from, int length);

    ConstantTest m_test;
    bool m_bFormatting = false;
};
