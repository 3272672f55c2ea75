/*
 * Drives CRelationEdit by typed characters, by key events and by replacing its text, with B and C
 * as the usable letters. The tests compare the resulting text with the expected one, or check the
 * message and state that reach `parent`. The cases of a table share one edit, so each loop first
 * resets what the previous case left.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "platform/crindle/CRelationEdit.h"
#include "platform/crindle/tests/EditReports.h"

namespace {

class RelationEditTest : public SignEditTest<CRelationEdit> {
protected:
    RelationEditTest() { edit->SetCanSyms(L"BC"); }
};

TEST_F(RelationEditTest, TakesUsableLettersDigitsAndSignsOnly) {
    const struct {
        std::wstring typed;
        std::wstring text;
    } cases[] = {
        {L"b+c", L"B\uFF0BC"},
        {L"B-C*2/1.5", L"B\uFF0DC\u00D72\u00F71.5"},
        {L"\uFF0B\u00D7", L"\uFF0B\u00D7"},  // the signs themselves
        {L"AaDhZ #(&:", L""},                // letters not usable, other characters
        {L"BC\b\b2", L"2"},                  // backspace deletes one character each
        {L"\b", L""},
    };
    // L"b+c" must come out as three characters: both letters in upper case and the plus as the
    // full-width sign U+FF0B.
    for (const auto& c : cases) {
        edit->clear();
        Type(c.typed);
        EXPECT_EQ(edit->Text(), c.text) << QString::fromStdWString(c.typed).toStdString();
    }
    // The result tells a refused character from a taken one; lower-case c counts as the usable
    // letter C.
    EXPECT_FALSE(edit->OnChar(L'A'));
    EXPECT_TRUE(edit->OnChar(L'c'));
}

TEST_F(RelationEditTest, KeysGoThroughTheCharacterHandler) {
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // sendEvent delivers each key before it returns, so the text is final after the loop: A is
    // dropped, B, plus and B go in, and backspace takes the second B away.
    for (QKeyEvent* e : {&a, &b, &plus, &b, &back})
        QApplication::sendEvent(edit, e);
    EXPECT_EQ(edit->Text(), L"B\uFF0B");
}

TEST_F(RelationEditTest, ReportsEveryChangeToItsParent) {
    const struct {
        std::wstring text;
        std::wstring message;
    } cases[] = {
        {L"", L""},
        {L"B\uFF0BC\u00D72", L""},
        {L"1&1/2\u00F7B", L""},
        {L"B\uFF0B", L"\u7F3A\u5C11\u8FD0\u7B97\u6570"},                   // 缺少运算数
        {L"\u00D7B", L"\u7F3A\u5C11\u8FD0\u7B97\u6570"},                   // 缺少运算数
        {L"B\uFF0B\uFF0DC", L"\u7F3A\u5C11\u8FD0\u7B97\u6570"},            // 缺少运算数
        {L"BC", L"\u7F3A\u5C11\u8FD0\u7B97\u7B26\u53F7"},                  // 缺少运算符号
        {L"2B", L"\u7F3A\u5C11\u8FD0\u7B97\u7B26\u53F7"},                  // 缺少运算符号
        {L"A\uFF0BB", L"\u4E0D\u80FD\u4F9D\u8D56\u53D8\u91CF A"},          // 不能依赖变量 A
        {L"B\uFF0B2.", L"\u5E38\u91CF 2. \u6709\u8BEF"},                   // 常量 2. 有误
        {L"B\uFF0B(C)", L"\u65E0\u6CD5\u8BC6\u522B\u7684\u5B57\u7B26 ("},  // 无法识别的字符 (
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromStdWString(L"x"));  // a change even when the text repeats
        // Reset after the "x" change, so that only the reports of the next setText are counted.
        parent.reports = 0;
        edit->setText(QString::fromStdWString(c.text));
        EXPECT_EQ(parent.reports, 2);
        EXPECT_EQ(parent.message, c.message) << QString::fromStdWString(c.text).toStdString();
        EXPECT_EQ(parent.state, c.message.empty() ? 0 : 1);
    }

    // A letter that stops being usable makes the text wrong at once.
    edit->setText(QStringLiteral("C"));
    // The text stays "C" here, so the new state can come only from SetCanSyms checking it again.
    edit->SetCanSyms(L"B");
    EXPECT_EQ(parent.state, 1);
    // Without a check function no constant passes.
    edit->SetpFun(nullptr);
    edit->clear();
    // B is still usable, which leaves the constant 1 as the only thing to complain about.
    edit->ReplaceSel(L"B\uFF0B1");
    EXPECT_EQ(parent.message, L"\u5E38\u91CF 1 \u6709\u8BEF");
}

TEST_F(RelationEditTest, ConstantsReplaceTheSelection) {
    Type(L"B+22");
    // The text is B, the sign and 22, so start 2 with length 2 selects exactly the "22".
    edit->setSelection(2, 2);
    edit->ReplaceSel(L"3&1/4");
    EXPECT_EQ(edit->Text(), L"B\uFF0B3&1/4");
    EXPECT_EQ(parent.state, 0);
    // A single undo must bring "22" back, so the replacement has to be one undo step.
    edit->undo();
    EXPECT_EQ(edit->Text(), L"B\uFF0B22");
}

}  // namespace
