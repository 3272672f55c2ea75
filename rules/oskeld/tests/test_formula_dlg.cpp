// The formula rule's panel offscreen: rule texts in and out, rows shown and hidden by the
// letters of the formula, the keypad, merging, constants, the notices of GenerateStr, and the
// engines it makes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/crindle/CFormulaRichEdit.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/ostrel/CYouHua.h"
#include "rulerows/lumdar/CFormulaRow.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rules/oskeld/panel/FormulaDlg.h"
#include "rules/oskeld/tests/FormulaTestSupport.h"
#include "testsupport/NoticeRecorder.h"

namespace {

// ＋ \uFF0B, － \uFF0D, × \u00D7, ÷ \u00F7, ＝ \uFF1D
const std::wstring kAdd = L"\uFF0B";
const std::wstring kEq = L"\uFF1D";
const std::wstring kSum = L"A" + kAdd + L"B" + kEq + L"C";  // A＋B＝C

std::string Tree(const std::string& text) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text));
    return root.generate(false);
}

std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// The notice recorder as this module's service while the test lives, from before the panel is
// made to after it is gone.
struct WithService {
    WithService() { SetTivolkPtr(&recorder); }
    ~WithService() { SetTivolkPtr(nullptr); }
    NoticeRecorder recorder;
};

class FormulaDlgTest : public ::testing::Test {
protected:
    std::vector<std::wstring> TakeNotices() {
        std::vector<std::wstring> notices;
        notices.swap(service_.recorder.notices);
        return notices;
    }
    QWidget* Control(int id) { return dlg_.findChild<QWidget*>(QString::number(id)); }
    void Click(int id) { static_cast<QPushButton*>(Control(id))->click(); }
    void SetFormula(const std::wstring& formula) {
        dlg_.Editor()->setText(QString::fromStdWString(formula));
    }
    // The letters whose rows are shown.
    std::wstring Shown() {
        std::wstring shown;
        for (size_t i = 0; i < dlg_.RowWindows().size(); ++i) {
            if (!dlg_.RowWindows()[i]->isHidden())
                shown += static_cast<wchar_t>(L'A' + i);
        }
        return shown;
    }
    FormulaCoreRow Row(wchar_t letter) {
        FormulaCoreRow row;
        dlg_.RowWindows()[letter - L'A']->Generate(row);
        return row;
    }

    WithService service_;
    plat::MessageBoxRecorder boxes_;
    QWidget parent_;
    FormulaDlg dlg_{L"libOskeld.so", &parent_};
};

TEST_F(FormulaDlgTest, RuleTextsRoundTripAndARefusedTextChangesNothing) {
    EXPECT_EQ(dlg_.GetRuleGUIId(), RULE_FORMULA);
    EXPECT_EQ(dlg_.GetRuleIcon(), ICON_FORMULA);
    std::vector<CellBaseTemplete*> templates;
    dlg_.GetCellTempletes(templates);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]->GetTempleteName(), L"FormulaTemplete");

    // All eight rows, used or not, in letter order; an unused row keeps its settings.
    const std::string text =
        RuleText(kSum, {RangeRow(L'A', 2, 9), RangeRow(L'B', 0, 5),
                        DependencyRow(L'C', L"A" + kAdd + L"B"), RangeRow(L'F', 3, 4)});
    ASSERT_TRUE(dlg_.LoadStr(text));
    EXPECT_EQ(dlg_.Editor()->Text(), kSum);
    const std::string saved = dlg_.GenerateStr();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Tree(saved), Tree(text));
    ASSERT_TRUE(dlg_.LoadStr(saved));
    EXPECT_EQ(Tree(dlg_.GenerateStr()), Tree(text));

    // Refused texts: the panel stays, and the next save writes what it had.
    serialize_utf8 noAdvance;
    ASSERT_TRUE(noAdvance.load(RuleText(L"D" + kEq + L"E", {})));
    noAdvance.find_child("CORE")->remove_children("ADVANCE");
    serialize_utf8 otherRule;
    ASSERT_TRUE(otherRule.load(RuleText(L"D" + kEq + L"E", {})));
    otherRule.find_child("RH")->set_attr("RULE_ID", "1");
    serialize_utf8 noCore;
    ASSERT_TRUE(noCore.load(RuleText(L"D" + kEq + L"E", {})));
    noCore.remove_children("CORE");
    for (const std::string& bad : {std::string("not a rule"), noAdvance.generate(),
                                   otherRule.generate(), noCore.generate()}) {
        EXPECT_FALSE(dlg_.LoadStr(bad));
        EXPECT_EQ(dlg_.Editor()->Text(), kSum);
        EXPECT_EQ(Shown(), L"ABC");
        EXPECT_EQ(Tree(dlg_.GenerateStr()), Tree(text));
    }
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_TRUE(boxes_.Entries().empty());
}

// Rows are shown, one under the other below the editor, for the letters of the formula; the
// lower area follows them; a row's allowed letters are the other letters of the formula except
// those that depend on it.
TEST_F(FormulaDlgTest, RowsFollowTheLettersOfTheFormula) {
    const QWidget* editor = dlg_.Editor();
    const int pitch = dlg_.RowWindows()[0]->height();
    const int lineTop = Control(FormulaDlg::IDC_ROWS_BOTTOM)->y();
    const int below = Control(FormulaDlg::IDC_YOUHUA)->y() - lineTop;
    const int lower = dlg_.GetDlgRect().Height() - lineTop;
    ASSERT_GT(pitch, 0);
    const struct {
        std::wstring formula;
        std::wstring shown;
    } cases[] = {
        {L"", L""},
        {L"3" + kAdd + L"4" + kEq + L"7", L""},
        {kSum, L"ABC"},
        {L"H" + kEq + L"A" + kAdd + L"A", L"AH"},
        {L"A" + kAdd + L"B" + kEq, L"AB"},  // not yet well formed: the rows follow all the same
        {L"A" + kEq + L"B" + kAdd + L"C" + kAdd + L"D" + kAdd + L"E" + kAdd + L"F" + kAdd + L"G" +
             kAdd + L"H",
         L"ABCDEFGH"},
    };
    for (const auto& c : cases) {
        SetFormula(c.formula);
        EXPECT_EQ(Shown(), c.shown) << Narrow(c.formula);
        const int used = static_cast<int>(c.shown.size());
        const int lineNow = Control(FormulaDlg::IDC_ROWS_BOTTOM)->y();
        EXPECT_EQ(lineNow, editor->y() + editor->height() + pitch * used + 10);
        EXPECT_EQ(Control(FormulaDlg::IDC_YOUHUA)->y() - lineNow, below);  // moved together
        EXPECT_EQ(dlg_.GetDlgRect().Height(), lineNow + lower);
        for (int k = 0; k < used; ++k) {
            const QWidget* row = dlg_.RowWindows()[c.shown[k] - L'A'];
            EXPECT_EQ(row->y(), editor->y() + editor->height() + 2 + pitch * k);
        }
        for (wchar_t letter = L'A'; letter <= L'H'; ++letter)
            EXPECT_EQ(Row(letter).m_bInUse, c.shown.find(letter) != std::wstring::npos);
    }

    // C depends on A and B: A and B may not depend on C.
    ASSERT_TRUE(dlg_.LoadStr(RuleText(kSum, {DependencyRow(L'C', L"A" + kAdd + L"B")})));
    EXPECT_EQ(Row(L'A').m_allowed, L"B");
    EXPECT_EQ(Row(L'B').m_allowed, L"A");
    EXPECT_EQ(Row(L'C').m_allowed, L"AB");
    // Deleting B from the formula hides its row and takes it from the others' letters.
    SetFormula(L"A" + kEq + L"C");
    EXPECT_EQ(Shown(), L"AC");
    EXPECT_EQ(Row(L'C').m_allowed, L"A");
    EXPECT_EQ(Row(L'A').m_allowed, L"");
    // Through a chain: D depends on C, C on A, so A may depend on neither, and C not on D.
    ASSERT_TRUE(dlg_.LoadStr(RuleText(L"A" + kAdd + L"B" + kEq + L"C" + kAdd + L"D",
                                      {DependencyRow(L'C', L"A"), DependencyRow(L'D', L"C")})));
    EXPECT_EQ(Row(L'A').m_allowed, L"B");
    EXPECT_EQ(Row(L'B').m_allowed, L"ACD");
    EXPECT_EQ(Row(L'D').m_allowed, L"ABC");
    EXPECT_EQ(Row(L'C').m_allowed, L"AB");
}

TEST_F(FormulaDlgTest, TheKeypadTypesIntoTheEditor) {
    const struct {
        std::wstring formula;
        std::vector<int> keys;
        std::wstring result;
    } cases[] = {
        // "A--H 变量": the letter the formula uses least, the first on ties.
        {L"", {FormulaDlg::IDC_LETTER}, L"A"},
        {kSum, {FormulaDlg::IDC_LETTER}, kSum + L"D"},
        {L"A" + kAdd + L"A" + kEq + L"B" + kAdd + L"C" + kAdd + L"D" + kAdd + L"E" + kAdd + L"F" +
             kAdd + L"G" + kAdd + L"H",
         {FormulaDlg::IDC_LETTER},
         L"A" + kAdd + L"A" + kEq + L"B" + kAdd + L"C" + kAdd + L"D" + kAdd + L"E" + kAdd + L"F" +
             kAdd + L"G" + kAdd + L"H" + L"B"},
        {L"",
         {FormulaDlg::IDC_OPEN, FormulaDlg::IDC_LETTER, FormulaDlg::IDC_ADD, FormulaDlg::IDC_LETTER,
          FormulaDlg::IDC_CLOSE, FormulaDlg::IDC_MUL, FormulaDlg::IDC_LETTER, FormulaDlg::IDC_SUB,
          FormulaDlg::IDC_LETTER, FormulaDlg::IDC_DIV, FormulaDlg::IDC_LETTER,
          FormulaDlg::IDC_EQUAL, FormulaDlg::IDC_LETTER},
         L"(A\uFF0BB)\u00D7C\uFF0DD\u00F7E\uFF1DF"},
        {kSum, {FormulaDlg::IDC_DELETE, FormulaDlg::IDC_DELETE}, L"A\uFF0BB"},
        {kSum, {FormulaDlg::IDC_CLEAR}, L""},
    };
    for (const auto& c : cases) {
        SetFormula(c.formula);
        for (int key : c.keys)
            Click(key);
        EXPECT_EQ(dlg_.Editor()->Text(), c.result) << Narrow(c.formula);
    }
    SetFormula(kSum);
    Click(FormulaDlg::IDC_LETTER);
    EXPECT_EQ(Shown(), L"ABCD");  // the typed letter has its row at once
}

TEST_F(FormulaDlgTest, TheMergeButtonFollowsTheSelection) {
    auto* merge = static_cast<QPushButton*>(Control(FormulaDlg::IDC_MERGE));
    SetFormula(kSum);
    dlg_.UpdateUIByFrame();
    EXPECT_FALSE(merge->isEnabled());  // nothing selected
    EXPECT_EQ(merge->text().toStdWString(), L"\u5408");
    dlg_.Editor()->setSelection(2, 1);  // B
    dlg_.UpdateUIByFrame();
    EXPECT_TRUE(merge->isEnabled());
    merge->click();
    EXPECT_EQ(dlg_.Editor()->Text(), L"A\uFF0B\u00ABB\u00BB\uFF1DC");
    EXPECT_EQ(merge->text().toStdWString(), L"\u5206");  // 分 while the merged part is selected
    merge->click();
    EXPECT_EQ(dlg_.Editor()->Text(), kSum);
    EXPECT_EQ(merge->text().toStdWString(), L"\u5408");
    EXPECT_TRUE(merge->isEnabled());
}

// "常量" edits the selected constant in the value dialog; a cancelled edit changes nothing.
TEST_F(FormulaDlgTest, TheConstantButtonReplacesTheSelection) {
    int seen = -1;
    int answer = plat::IDOK;
    plat::ModalRunnerStub runner([&](QDialog& dialog) {
        auto* integer = dialog.findChild<QSpinBox*>(QString::number(CZYLSValueDlg::IDC_INTEGER));
        seen = integer->value();
        integer->setValue(12);
        if (answer == plat::IDOK)
            static_cast<CZYLSValueDlg&>(dialog).OnBnClickedOk();
        return answer;
    });
    SetFormula(L"A" + kAdd + L"3" + kEq + L"C");
    dlg_.Editor()->setSelection(2, 1);
    answer = plat::IDCANCEL;
    Click(FormulaDlg::IDC_CONSTANT);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(dlg_.Editor()->Text(), L"A" + kAdd + L"3" + kEq + L"C");
    answer = plat::IDOK;
    Click(FormulaDlg::IDC_CONSTANT);
    EXPECT_EQ(dlg_.Editor()->Text(), L"A" + kAdd + L"12" + kEq + L"C");
    EXPECT_EQ(runner.Runs(), 2);
}

// "结果优化" takes the result options only when accepted, and they reach the rule text.
TEST_F(FormulaDlgTest, TheResultOptionsChangeOnlyWhenAccepted) {
    bool accept = false;
    plat::ModalRunnerStub runner([&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<CYouHua*>(&dialog), nullptr);
        dialog.findChild<QCheckBox*>(QString::number(CYouHua::kBoxIds[YouHuaSt::kPX]))->click();
        if (!accept)
            return int{plat::IDCANCEL};
        dialog.findChild<QPushButton*>(QString::number(plat::IDOK))->click();
        return dialog.result();
    });
    ASSERT_TRUE(dlg_.LoadStr(RuleText(kSum, {})));
    for (bool accepted : {false, true}) {
        accept = accepted;
        Click(FormulaDlg::IDC_YOUHUA);
        EXPECT_EQ(dlg_.GetCore().m_YouHua.IsOn(YouHuaSt::kPX), accepted);
        EXPECT_EQ(static_cast<QPushButton*>(Control(FormulaDlg::IDC_YOUHUA))->text().toStdWString(),
                  dlg_.GetCore().m_YouHua.GetText());
    }
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(dlg_.GenerateStr()));
    FormulaCore saved;
    ASSERT_TRUE(saved.Load(rule.find_child("CORE")));
    EXPECT_TRUE(saved.m_YouHua.IsOn(YouHuaSt::kPX));
    EXPECT_EQ(runner.Runs(), 2);
}

// GenerateStr refuses, with the notice of the first fault, a formula the editor does not take,
// a dependency row without relation or naming a letter it may not use (a cycle among them),
// and a count the rule head does not allow; a refused save gives "".
TEST_F(FormulaDlgTest, GenerateStrNoticesAndRefusals) {
    const std::wstring kMalformed = L"\u7B97\u5F0F\u683C\u5F0F\u8BBE\u7F6E\u9519\u8BEF\uFF01";
    const std::wstring kNoRelation =
        L"\u8BF7\u8BBE\u7F6E\u51FD\u6570\u4F9D\u8D56\u5173\u7CFB\uFF01";
    // "变量 A 不能依赖变量 B ！"
    auto notAllowed = [](wchar_t a, wchar_t b) {
        return L"\u53D8\u91CF " + std::wstring(1, a) + L" \u4E0D\u80FD\u4F9D\u8D56\u53D8\u91CF " +
               std::wstring(1, b) + L" \uFF01";
    };
    const struct {
        std::string text;
        std::wstring notice;  // empty: a notice of the count check
    } cases[] = {
        {RuleText(L"A" + kAdd + L"B", {}), kMalformed},
        {RuleText(L"A" + kEq + L"B" + kEq + L"C", {}), kMalformed},
        {RuleText(L"A" + kAdd + L"2." + kEq + L"C", {}), kMalformed},  // not a constant
        {RuleText(kSum, {DependencyRow(L'C', L"")}), kNoRelation},
        {RuleText(kSum, {DependencyRow(L'C', L"A" + kAdd + L"D")}), notAllowed(L'C', L'D')},
        {RuleText(kSum, {DependencyRow(L'C', L"C" + kAdd + L"A")}), notAllowed(L'C', L'C')},
        // A and B depend on each other.
        {RuleText(kSum, {DependencyRow(L'A', L"B"), DependencyRow(L'B', L"A")}),
         notAllowed(L'A', L'B')},
        {RuleText(kSum, {}, 0), L""},
        {RuleText(kSum, {}, 100000), L""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dlg_.LoadStr(c.text));
        TakeNotices();
        EXPECT_EQ(dlg_.GenerateStr(), "");
        const std::vector<std::wstring> notices = TakeNotices();
        ASSERT_EQ(notices.size(), 1u);
        if (!c.notice.empty()) {
            EXPECT_EQ(notices[0], c.notice);
        }
    }
    // An empty formula is stored silently (the engine refuses it); a fresh panel gives a text.
    FormulaDlg fresh(L"libOskeld.so", &parent_);
    const std::string empty = fresh.GenerateStr();
    ASSERT_FALSE(empty.empty());
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(empty));
    EXPECT_EQ(rule.find_child("CORE")->get_attr_w("FS"), L"");
    EXPECT_TRUE(TakeNotices().empty());
    // A row not in use is not checked.
    ASSERT_TRUE(dlg_.LoadStr(RuleText(kSum, {DependencyRow(L'E', L"")})));
    EXPECT_NE(dlg_.GenerateStr(), "");
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(FormulaDlgTest, MakesEnginesForItsRuleTexts) {
    ASSERT_TRUE(dlg_.LoadStr(
        RuleText(kSum, {RangeRow(L'A', 0, 2), RangeRow(L'B', 0, 2), RangeRow(L'C', 0, 2)})));
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(dlg_.GenerateStr()));
    iEngine* engine = dlg_.CreateEngine(&rule);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(dlg_.IncEngineCount(), 2);
    dlg_.DecEngineCount();
    dlg_.DestroyEngine(engine);
    EXPECT_EQ(dlg_.IncEngineCount(), 1);
    dlg_.DecEngineCount();
}

}  // namespace
