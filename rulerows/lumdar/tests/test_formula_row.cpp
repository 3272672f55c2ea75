/*
 * Drives the formula row and its dialogs the way a user would, by clicking controls found by id.
 * No dialog really runs: the fixture's runner passes each one to the matching handler in Dialogs,
 * and the handler's return value becomes the dialog's answer. A handler that clicks a button may
 * open the next dialog, so handlers nest as the dialogs do. Notices are gathered and fetched with
 * TakeNotices, and Holder counts the edit messages a row posts to its parent.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <functional>
#include <string>

#include "numkinds/YLS.h"
#include "page/paint/CDC.h"
#include "platform/crindle/CRelationEdit.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/lumdar/CFormulaRow.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/CZYLSConditionDlg.h"
#include "rulerows/lumdar/CZYLSRelationDlg.h"
#include "rulerows/lumdar/CZYLSRow.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rulerows/lumdar/FormulaRowDraw.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"
#include "rulerows/xbutton/CXButton.h"

namespace {

using C = CZYLSConditionDlg;
using R = CZYLSRelationDlg;

const std::wstring kNoRelation =  // 若选择函数依赖关系，请设定具体内容！
    L"\u82E5\u9009\u62E9\u51FD\u6570\u4F9D\u8D56\u5173\u7CFB\uFF0C\u8BF7\u8BBE\u5B9A\u5177\u4F53"
    L"\u5185\u5BB9\uFF01";
const std::wstring kNoLetter =  // 至少需要依赖一个符号！
    L"\u81F3\u5C11\u9700\u8981\u4F9D\u8D56\u4E00\u4E2A\u7B26\u53F7\uFF01";
const std::wstring kIn = L" \u2208 ";

// Counts the edit messages its rows post.
class Holder : public QWidget {
public:
    // Only the row's own message is consumed; other events still reach QWidget.
    bool event(QEvent* e) override {
        if (e->type() == kRowEditedEvent) {
            ++edited;
            return true;
        }
        return QWidget::event(e);
    }
    // Posted events wait in the queue and no event loop runs here, so they are flushed before
    // counting. The count is a running total, not the number since the last call.
    int Delivered() {
        QCoreApplication::sendPostedEvents(this, kRowEditedEvent);
        return edited;
    }
    int edited = 0;
};

FormulaCoreRow RowOf(wchar_t letter, const std::wstring& allowed) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_allowed = allowed;
    return row;
}

// Presses OK; the dialog's answer, or 0 when OK was refused and the dialog stays open.
int PressOk(QDialog& dlg) {
    // Wipes the answer of an earlier press, which would otherwise pass for this one's when OK is
    // refused.
    dlg.setResult(0);
    Click(dlg, plat::IDOK);
    return dlg.result();
}

// Each kind of dialog gets its own handler; a dialog without one is cancelled.
struct Dialogs {
    std::function<int(C&)> condition;
    std::function<int(R&)> relation;
    std::function<int(CLumdarDlg&)> range;
    std::function<int(CZYLSValueDlg&)> value;
    int Run(QDialog& d) const {
        // The handler is tested together with the type because calling an empty std::function
        // throws.
        if (auto* c = dynamic_cast<C*>(&d); c && condition)
            return condition(*c);
        if (auto* r = dynamic_cast<R*>(&d); r && relation)
            return relation(*r);
        if (auto* l = dynamic_cast<CLumdarDlg*>(&d); l && range)
            return range(*l);
        if (auto* v = dynamic_cast<CZYLSValueDlg*>(&d); v && value)
            return value(*v);
        return plat::IDCANCEL;
    }
};

class FormulaRowTest : public WithNotices {
protected:
    // The lambda reads dialogs only when a dialog runs, so a test may set or replace handlers
    // after the runner is built.
    plat::ModalRunnerStub runner{[this](QDialog& d) { return dialogs.Run(d); }};
    Dialogs dialogs;
};

TEST_F(FormulaRowTest, TheButtonShowsTheRow) {
    CFormulaRow row;
    FormulaCoreRow given = RowOf(L'B', L"AC");
    row.Init(given);
    auto* button = ControlOf<CXButton>(row, CFormulaRow::IDC_RELATION);
    EXPECT_EQ(ControlOf<QLabel>(row, CFormulaRow::IDC_LETTER)->text(), QStringLiteral("Z"));
    row.UpdateButtonText();  // Init redraws nothing
    EXPECT_EQ(ControlOf<QLabel>(row, CFormulaRow::IDC_LETTER)->text(), QStringLiteral("B"));
    EXPECT_EQ(button->CellText(0, 0), L"B" + kIn);
    // A range is not in the cell's text; it is drawn from this value after the label.
    ASSERT_NE(button->CellValue(0, 0), nullptr);

    given.m_nKind = FormulaCoreRow::kDependency;
    given.m_relation = L"A\uFF0B1&1/2";
    given.m_relationLetters = L"A";
    row.Init(given);
    row.UpdateButtonText();
    EXPECT_EQ(button->CellText(0, 0), L"");  // the row draws its whole text
    FormulaCoreRow out;
    row.Generate(out);
    // GetText lists the letters used as f(A) and doubles the & that the stored relation holds
    // once.
    EXPECT_EQ(out.GetText(), L"B\uFF1Df(A)\uFF1DA\uFF0B1&&1/2");
    EXPECT_EQ(out.m_allowed, L"AC");
}

// The formula row and the positive rational row alike.
TEST(FormulaRowDraw, MeasuresTheRowsText) {
    CDC dc;
    FormulaCoreRow dep = RowOf(L'A', L"BC");
    dep.m_nKind = FormulaCoreRow::kDependency;
    dep.m_relation = L"B\u00D7C";
    dep.m_relationLetters = L"BC";
    EXPECT_EQ(FormulaRowDraw(dep).GetTextSize(dc), dc.GetTextExtent(dep.GetText()));
    FormulaCoreRow range;
    EXPECT_EQ(FormulaRowDraw(range).GetTextSize(dc), dc.GetTextExtent(range.GetText()));
}

TEST_F(FormulaRowTest, NeitherEnterNorEscapeEndsTheDialogThatHoldsTheRow) {
    // Counts the ends instead of closing, so the same dialog can be sent further keys.
    struct Holding : QDialog {
        void accept() override { ++ended; }
        void reject() override { ++ended; }
        int ended = 0;
    };
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget*)> make;
    };
    const Case cases[] = {
        {"formula row", [](QWidget* parent) { return new CFormulaRow(parent); }},
        {"positive rational row", [](QWidget* parent) { return new CZYLSRow(parent); }},
    };
    for (const Case& c : cases) {
        Holding dialog;
        QWidget* row = c.make(&dialog);
        // Qt passes a key event that a child leaves unaccepted up to its parent, and QDialog
        // answers Escape with reject, so a row that let it through would raise the count.
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(row, &press);
        }
        EXPECT_EQ(dialog.ended, 0) << c.what;
        // Sent straight to the dialog, this shows that the counter works, so the 0 before it means
        // something.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        EXPECT_EQ(dialog.ended, 1) << c.what;  // the dialog itself still ends on it
    }
}

// A click on the row opens the condition dialog, and its handler opens the relation dialog from
// inside, so control runs through condition, relation, condition and back to the row.
TEST_F(FormulaRowTest, ADependencyIsTypedThroughTheConditionAndRelationDialogs) {
    Holder holder;
    auto* row = new CFormulaRow(&holder);
    row->Init(RowOf(L'A', L"BC"));
    std::wstring title;
    dialogs.relation = [&](R& dlg) {
        title = dlg.windowTitle().toStdWString();
        // Button i is the letter i places after A, so 1 and 2 are B and C, the only ones the row
        // allows.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(ControlOf<QWidget>(dlg, R::IDC_LETTER_A + i)->isEnabled(), i == 1 || i == 2)
                << i;
        auto* cmp = ControlOf<QComboBox>(dlg, R::IDC_COMPARISON);
        EXPECT_EQ(cmp->currentIndex(), 0);
        EXPECT_FALSE(cmp->isEnabled());
        for (int id :
             std::initializer_list<int>{R::IDC_LETTER_A + 1, R::IDC_MUL, R::IDC_DELETE, R::IDC_ADD,
                                        R::IDC_LETTER_A + 2, R::IDC_LETTER_A + 1})
            Click(dlg, id);                                              // B × ⌫ ＋ C B
        EXPECT_FALSE(ControlOf<QWidget>(dlg, plat::IDOK)->isEnabled());  // "CB" lacks a sign
        EXPECT_FALSE(ControlOf<QPlainTextEdit>(dlg, R::IDC_MESSAGE)->toPlainText().isEmpty());
        // Dropping the last B leaves B＋C, which is valid again, so OK returns and the message
        // clears.
        Click(dlg, R::IDC_DELETE);
        EXPECT_TRUE(ControlOf<QWidget>(dlg, plat::IDOK)->isEnabled());
        EXPECT_TRUE(ControlOf<QPlainTextEdit>(dlg, R::IDC_MESSAGE)->toPlainText().isEmpty());
        return PressOk(dlg);
    };
    dialogs.condition = [&](C& dlg) {
        // The row came in as a range, so its button is the live one until the other kind is
        // picked.
        EXPECT_TRUE(ControlOf<QWidget>(dlg, C::IDC_RANGE)->isEnabled());
        EXPECT_FALSE(ControlOf<QWidget>(dlg, C::IDC_DEPENDENCY)->isEnabled());
        Click(dlg, C::IDC_DEPENDENCY_KIND);
        EXPECT_FALSE(ControlOf<QWidget>(dlg, C::IDC_RANGE)->isEnabled());
        EXPECT_EQ(PressOk(dlg), 0);  // no relation yet
        EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kNoRelation});
        Click(dlg, C::IDC_DEPENDENCY);
        EXPECT_EQ(ControlOf<CXButton>(dlg, C::IDC_DEPENDENCY)->CellText(0, 0), L"A\uFF1DB\uFF0BC");
        return PressOk(dlg);
    };
    Click(*row, CFormulaRow::IDC_RELATION);
    EXPECT_EQ(title, L"\u53D8\u91CF A \u4F9D\u8D56\u8BBE\u7F6E");  // 变量 A 依赖设置
    FormulaCoreRow out;
    row->Generate(out);
    EXPECT_EQ(out.GetText(), L"A\uFF1Df(B,C)\uFF1DB\uFF0BC");
    EXPECT_EQ(out.m_relationLetters, L"BC");
    EXPECT_TRUE(out.CheckDependency());
    // Two dialogs were accepted, yet the row posts once for the whole edit.
    EXPECT_EQ(holder.Delivered(), 1);

    // The formula changes and C may no longer be used: the row says so and fails its check.
    out.m_allowed = L"B";
    // The relation still uses B and C while only B is allowed, so C is the letter the notice
    // names.
    EXPECT_EQ(out.GetText(), L"A\uFF1D (\u4F9D\u8D56\u6709\u8BEF) B\uFF0BC");
    EXPECT_FALSE(out.CheckDependency());
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{L"\u53D8\u91CF A \u4E0D\u80FD\u4F9D"
                                                       L"\u8D56\u53D8\u91CF C \uFF01"});

    // Cancelling at any level leaves the row as it was and posts nothing.
    dialogs.relation = [](R& dlg) {
        Click(dlg, R::IDC_CLEAR);
        return plat::IDCANCEL;
    };
    dialogs.condition = [](C& dlg) {
        Click(dlg, C::IDC_DEPENDENCY);
        // The relation dialog was cleared and cancelled just before, and the button still shows
        // the old relation.
        EXPECT_EQ(ControlOf<CXButton>(dlg, C::IDC_DEPENDENCY)->CellText(0, 0), L"A\uFF1DB\uFF0BC");
        Click(dlg, C::IDC_RANGE_KIND);
        return plat::IDCANCEL;
    };
    Click(*row, CFormulaRow::IDC_RELATION);
    FormulaCoreRow again;
    row->Generate(again);
    EXPECT_EQ(again.GetText(), L"A\uFF1Df(B,C)\uFF1DB\uFF0BC");
    EXPECT_EQ(holder.Delivered(), 1);
    // Two dialogs on each of the two clicks.
    EXPECT_EQ(runner.Runs(), 4);
}

TEST_F(FormulaRowTest, TheRangeIsEditedWithTheSettingsDialogInModeFour) {
    int mode = 0;
    dialogs.range = [&](CLumdarDlg& dlg) {
        mode = dlg.GetMode();
        Click(dlg, CLumdarDlg::IDC_DECIMAL_KIND);
        return PressOk(dlg);
    };
    C dlg;
    FormulaCoreRow row = RowOf(L'D', L"");
    // Starting from a dependency makes the range button depend on the click on IDC_RANGE_KIND
    // below.
    row.m_nKind = FormulaCoreRow::kDependency;
    dlg.Init(row);
    Click(dlg, C::IDC_RANGE_KIND);
    Click(dlg, C::IDC_RANGE);
    EXPECT_EQ(mode, CLumdarDlg::kRange);
    EXPECT_EQ(ControlOf<CXButton>(dlg, C::IDC_RANGE)->CellText(0, 0), L"D" + kIn);
    EXPECT_EQ(PressOk(dlg), plat::IDOK);
    dlg.Generate(row);
    EXPECT_EQ(row.m_nKind, FormulaCoreRow::kRange);
    EXPECT_EQ(row.m_range.Kind(), 2);
}

TEST_F(FormulaRowTest, RelationDialogWithoutLettersStoresAnEmptyRelation) {
    R dlg;
    dlg.Init(L'E', L'\u2265', L"", L"");
    for (int id = R::IDC_LETTER_A; id <= R::IDC_DIV; ++id)
        EXPECT_FALSE(ControlOf<QWidget>(dlg, id)->isEnabled()) << id;
    EXPECT_FALSE(ControlOf<QWidget>(dlg, R::IDC_CONSTANT)->isEnabled());
    for (int id : std::initializer_list<int>{R::IDC_EDIT, R::IDC_DELETE, R::IDC_CLEAR, plat::IDOK,
                                             plat::IDCANCEL})
        EXPECT_TRUE(ControlOf<QWidget>(dlg, id)->isEnabled()) << id;
    EXPECT_EQ(ControlOf<QComboBox>(dlg, R::IDC_COMPARISON)->currentIndex(), 5);
    // With no letters to use, typed keys are ignored too, as the empty relation below shows.
    dlg.OnKey(L'7');
    // An empty relation is accepted here, unlike the case in the next test, where letters are
    // allowed but none is used.
    EXPECT_EQ(PressOk(dlg), plat::IDOK);
    EXPECT_EQ(dlg.Relation(), L"");
    EXPECT_EQ(dlg.Comparison(), L'\u2265');
}

TEST_F(FormulaRowTest, RelationDialogNeedsALetterAndTypesConstants) {
    R dlg;
    dlg.Init(L'A', L'\uFF1C', L"12", L"BC");
    // 12 is a complete term but holds no letter, although B and C are allowed.
    EXPECT_EQ(PressOk(dlg), 0);
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kNoLetter});

    YLS seen;
    dialogs.value = [&](CZYLSValueDlg& value) {
        // Read before the box is changed, this is the value the dialog was opened with: the
        // selected 12.
        value.Generate(seen);
        ControlOf<QSpinBox>(value, CZYLSValueDlg::IDC_INTEGER)->setValue(7);
        return PressOk(value);
    };
    auto* edit = ControlOf<CRelationEdit>(dlg, R::IDC_EDIT);
    edit->setText(QStringLiteral("B"));
    edit->end(false);
    dlg.OnKey(L'+');
    edit->insert(QStringLiteral("12"));
    // B and the full-width plus take positions 0 and 1, so start 2 and length 2 select both
    // digits.
    edit->setSelection(2, 2);  // "12"
    Click(dlg, R::IDC_CONSTANT);
    EXPECT_EQ(seen.GetText(), L"12");
    EXPECT_EQ(edit->Text(), L"B\uFF0B7");
    EXPECT_EQ(PressOk(dlg), plat::IDOK);
    EXPECT_EQ(dlg.Relation(), L"B\uFF0B7");
    EXPECT_EQ(dlg.Comparison(), L'\uFF1C');
}

}  // namespace
