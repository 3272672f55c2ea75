#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>

#include "platform/crindle/CFormulaRichEdit.h"
#include "platform/crindle/CRelationEdit.h"
#include "platform/crindle/tests/EditReports.h"

namespace {

// ＋ \uFF0B, － \uFF0D, × \u00D7, ÷ \u00F7, ＝ \uFF1D, « \u00AB, » \u00BB

std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

using FormulaEditTest = SignEditTest<CFormulaRichEdit>;

TEST_F(FormulaEditTest, TypedCharactersBecomeTheFormulasSigns) {
    const struct {
        std::wstring typed;
        std::wstring text;
    } cases[] = {
        {L"a+b=c", L"A\uFF0BB\uFF1DC"},
        {L"(A-B)*2/h", L"(A\uFF0DB)\u00D72\u00F7H"},
        {L"\uFF08A\uFF09[B]{C}", L"(A)[B]{C}"},                      // full-width brackets as ( )
        {L"\uFF0B\u00D7\u00F7\uFF1D", L"\uFF0B\u00D7\u00F7\uFF1D"},  // the signs themselves
        {L"IZiz #&:<\u00AB", L""},                                   // other letters and characters
        {L"1.5\b\bA", L"1A"},  // backspace deletes one character each
    };
    for (const auto& c : cases) {
        edit->clear();
        Type(c.typed);
        EXPECT_EQ(edit->Text(), c.text) << Narrow(c.typed);
    }
    EXPECT_FALSE(edit->OnChar(L'I'));
    EXPECT_TRUE(edit->OnChar(L'='));

    // Keys go through the same handler.
    edit->clear();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    for (QKeyEvent* e : {&a, &star, &a, &back})
        QApplication::sendEvent(edit, e);
    EXPECT_EQ(edit->Text(), L"A\u00D7");
}

// A text set or pasted is written in the editor's signs, except '/', which belongs to a
// fraction constant; the parent hears the hint and the text of every change.
TEST_F(FormulaEditTest, SetTextIsRewrittenAndReported) {
    parent.reports = 0;
    edit->setText(QString::fromStdWString(L"a+1&1/2=c*2-b"));
    EXPECT_EQ(edit->Text(), L"A\uFF0B1&1/2\uFF1DC\u00D72\uFF0DB");
    EXPECT_EQ(parent.text, edit->Text());
    EXPECT_EQ(parent.message, L"");
    EXPECT_EQ(parent.reports, 2);
    EXPECT_EQ(edit->CheckValid(), 1);
}

// CheckValid is the grammar and the constant test together; the hint says which failed.
TEST_F(FormulaEditTest, CheckValidRunsTheGrammarAndTheConstantTest) {
    const std::wstring kMalformed = L"\u7B97\u5F0F\u683C\u5F0F\u8BBE\u7F6E\u9519\u8BEF\uFF01";
    const struct {
        std::wstring text;
        int valid;
        std::wstring hint;
    } cases[] = {
        {L"A\uFF0BB\uFF1DC", 1, L""},
        {L"\u00ABA\u00BB\u00D7(B\uFF0D2.5)\uFF1D3&1/2", 1, L""},
        {L"", 0, L""},                                              // empty: nothing to say yet
        {L"A\uFF0BB", 0, kMalformed},                               // no ＝
        {L"A\uFF1DB\uFF1DC", 0, kMalformed},                        // two
        {L"(A\uFF1DB)", 0, kMalformed},                             // ＝ inside brackets
        {L"A\uFF0B\uFF0BB\uFF1DC", 0, kMalformed},                  // two signs in a row
        {L"(A\uFF0BB\uFF1DC", 0, kMalformed},                       // unbalanced
        {L"A\uFF0B()\uFF1DC", 0, kMalformed},                       // empty brackets
        {L"A\uFF0B2.\uFF1DC", 0, L"\u5E38\u91CF 2. \u6709\u8BEF"},  // 常量 2. 有误
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromStdWString(c.text));
        EXPECT_EQ(edit->CheckValid(), c.valid) << Narrow(c.text);
        EXPECT_EQ(edit->Hint(), c.hint) << Narrow(c.text);
        EXPECT_EQ(parent.message, c.hint) << Narrow(c.text);
    }
    // Without a constant test no constant passes; letters alone still do.
    edit->SetpFun(nullptr);
    edit->setText(QString::fromStdWString(L"A\uFF0B1\uFF1DC"));
    EXPECT_EQ(edit->CheckValid(), 0);
    edit->setText(QString::fromStdWString(L"A\uFF0BB\uFF1DC"));
    EXPECT_EQ(edit->CheckValid(), 1);
}

TEST_F(FormulaEditTest, MergeAndSplitTheSelection) {
    edit->setText(QString::fromStdWString(L"A\uFF0BB\uFF1DC"));
    const struct {
        int from, length;
        CFormulaRichEdit::MergeState state;
    } cases[] = {
        {0, 0, CFormulaRichEdit::kNoMerge},   // nothing selected
        {2, 1, CFormulaRichEdit::kCanMerge},  // B
        {0, 3, CFormulaRichEdit::kCanMerge},  // A＋B
        {1, 2, CFormulaRichEdit::kNoMerge},   // ＋B: a sign would open the part
        {2, 3, CFormulaRichEdit::kNoMerge},   // B＝C: ＝ inside the part
    };
    for (const auto& c : cases) {
        edit->setSelection(c.from, c.length);
        EXPECT_EQ(edit->CheckMerge(), c.state) << c.from << " " << c.length;
    }

    edit->setSelection(2, 1);
    edit->DoMerge();
    EXPECT_EQ(edit->Text(), L"A\uFF0B\u00ABB\u00BB\uFF1DC");
    EXPECT_EQ(parent.text, edit->Text());
    EXPECT_EQ(edit->selectedText().toStdWString(), L"\u00ABB\u00BB");
    EXPECT_EQ(edit->CheckMerge(), CFormulaRichEdit::kCanSplit);
    edit->setSelection(3, 1);  // the merged part without its marks
    EXPECT_EQ(edit->CheckMerge(), CFormulaRichEdit::kCanSplit);
    edit->setSelection(0, 4);  // a part holding a mark
    EXPECT_EQ(edit->CheckMerge(), CFormulaRichEdit::kNoMerge);
    edit->DoMerge();  // nothing
    EXPECT_EQ(edit->Text(), L"A\uFF0B\u00ABB\u00BB\uFF1DC");

    edit->setSelection(3, 1);
    edit->DoMerge();
    EXPECT_EQ(edit->Text(), L"A\uFF0BB\uFF1DC");
    EXPECT_EQ(edit->selectedText().toStdWString(), L"B");
    edit->undo();  // merging and splitting are undoable
    EXPECT_EQ(edit->Text(), L"A\uFF0B\u00ABB\u00BB\uFF1DC");
}

}  // namespace
