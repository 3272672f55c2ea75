/*
 * Drives ZZSDlg, the panel of the integer rule, through its controls, its rule texts and the
 * plug-in's entry points, and checks what it shows, writes and reports. A typical test makes a
 * panel under host_, loads a text or adds rows, and compares GenerateStr, GetCore or the row
 * windows with what went in. Complaints arrive in two ways: notices, which TakeNotices hands over
 * and empties, and message boxes, which pile up in boxes_ until the test ends. Menus and modal
 * dialogs are answered by a recorder or stub that must exist before the command that opens them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellBaseTemplete.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/runtime/PopupMenu.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/ostrel/CBracket.h"
#include "rulecommon/ostrel/CYouHua.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulecommon/ostrel/tests/modules/FakeRule.h"
#include "rulerows/tessik/CZSUnitDlg.h"
#include "rulerows/tessik/CZZSRow.h"
#include "rules/kaldur/panel/ZZSDlg.h"
#include "rules/kaldur/tests/PanelTestSupport.h"

// Declared here because the tests call the entry points directly, linked into the program, instead
// of looking them up in a loaded library.
RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent);
RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule);

namespace {

// Comes as a notice when a loaded text has too many rows, but as a message box when a row is added
// or copied in the panel.
const std::wstring kTooManyRows = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";  // 太多运算规则！
// 总的计算步数(不应大于各步数总和)
const std::wstring kStepsLabel =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570(\u4E0D\u5E94\u5927\u4E8E\u5404\u6B65\u6570\u603B\u548C)";
// 总的计算步数不应该超过10步
const std::wstring kTooManySteps =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570\u4E0D\u5E94\u8BE5\u8D85\u8FC710\u6B65";

// The parent of a panel: counts the panel's requests for a new layout.
class HostWidget : public QWidget {
public:
    // A layout request is counted and ends here; true marks it as handled. Other events must still
    // reach QWidget for the host to work as a parent.
    bool event(QEvent* e) override {
        if (e->type() == kRequestLayoutEvent) {
            ++layoutRequests;
            return true;
        }
        return QWidget::event(e);
    }
    // Runs on through the host's life, so tests compare it with an earlier reading instead of with
    // 0.
    int layoutRequests = 0;
};

// Controls carry their number, in decimal, as object name. The search goes down through child
// windows, and rows repeat the same ids, so pass the row's own window to reach a control of one
// row. A missing control fails the test with its id, and null is returned.
template <class T>
T* Find(const QWidget& window, int id) {
    T* control = window.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Measured from the control's parent, so for controls placed directly in the panel it does not
// depend on where the panel is.
int Top(const QWidget& window, int id) {
    return Find<QWidget>(window, id)->y();
}

// A rule text changed by `edit` on its tree.
std::string Edited(const std::string& text, const std::function<void(serialize_utf8&)>& edit) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text));
    // Editing the parsed tree instead of the characters keeps the text well formed, so a refusal
    // comes from the edit and not from broken syntax.
    edit(root);
    return root.generate(false);
}

// The panels are locals of the tests, so they are gone, and out of host_'s children, before host_
// itself is destroyed.
class PanelTest : public WithNotices {
protected:
    // Declared before host_ and therefore destroyed after it, so boxes are still recorded while
    // the host goes down.
    plat::MessageBoxRecorder boxes_;
    HostWidget host_;
};

TEST_F(PanelTest, LoadThenGenerateGivesTheSameTree) {
    // One text with many settings changed and one from a panel nobody touched; the panel that
    // writes the second is gone by the end of the statement.
    const std::string texts[] = {NoisyRuleText(RichCore()), ZZSDlg(L"", &host_).GenerateStr()};
    for (const std::string& text : texts) {
        ZZSDlg dlg(L"libKaldur.so", &host_);
        ASSERT_TRUE(dlg.LoadStr(text));
        // Trees are compared, since the loaded text need not be laid out the way the panel writes
        // it.
        EXPECT_EQ(Tree(dlg.GenerateStr()), Tree(text));
        EXPECT_TRUE(TakeNotices().empty());
    }

    // What the panel shows of the rich settings.
    ZZSDlg dlg(L"libKaldur.so", &host_);
    const ZZSCore rich = RichCore();
    ASSERT_TRUE(dlg.LoadStr(NoisyRuleText(rich)));
    ASSERT_EQ(dlg.RowWindows().size(), 4u);
    ZZSCoreRow shown;
    // Generate fills the row from the window's controls, so this reads what is shown and not what
    // was loaded.
    dlg.RowWindows()[1]->Generate(shown);
    EXPECT_EQ(shown.m_nOpe, gCmd::kSub);
    EXPECT_FALSE(shown.m_bEnabled);
    EXPECT_EQ(Find<QSpinBox>(dlg, ZZSDlg::IDC_STEP)->value(), 3);
    auto text = [&](int id) { return Find<QPushButton>(dlg, id)->text().toStdWString(); };
    EXPECT_EQ(text(ZZSDlg::IDC_FINAL_RESULT), rich.m_DisResult.GetText());
    EXPECT_EQ(text(ZZSDlg::IDC_BRACKET), L"(1)");
    EXPECT_EQ(text(ZZSDlg::IDC_YOUHUA), rich.m_YouHua.GetText());
    EXPECT_EQ(dlg.GetRHDataPtr()->RULE_NAME, rich.m_RHData.RULE_NAME);
    EXPECT_EQ(dlg.GetRHDataPtr()->TT.TX, 2);
}

TEST_F(PanelTest, ARefusedTextLeavesThePanelAsItWas) {
    const std::string good = NoisyRuleText(RichCore());
    // The returned function keeps a copy of the pointer, not of the characters, so drop must be
    // given a string that outlives it, such as a literal.
    auto drop = [](const char* name) {
        return [name](serialize_utf8& root) { root.remove_children(name); };
    };
    const struct {
        const char* what;
        std::string text;
        std::vector<std::wstring> notices;
        // Zero unless a case says otherwise: a core of another type is the one refusal here that
        // also leaves a diagnostic.
        size_t diagnostics = 0;
    } cases[] = {
        {"no text", "", {}},
        {"not a node", "RULE", {}},
        {"another root", Edited(good, [](serialize_utf8& r) { r.set_name("RULES"); }), {}},
        {"no RH", Edited(good, drop("RH")), {}},
        {"no CORE", Edited(good, drop("CORE")), {}},
        {"another rule",
         Edited(good, [](serialize_utf8& r) { r.find_child("RH")->set_attr("RULE_ID", "60"); }),
         {}},
        {"another core type",
         Edited(good, [](serialize_utf8& r) { r.find_child("CORE")->set_attr("CORE", "1095"); }),
         {},
         1},
        {"21 rows",
         Edited(good,
                [](serialize_utf8& r) {
                    // The rich rule has four rows; 17 copies of the first make 21, one above the
                    // limit of 20.
                    serialize_utf8* core = r.find_child("CORE");
                    for (int i = 0; i < 17; ++i)
                        core->add_child_copy(core->find_child("ROW"));
                }),
         {kTooManyRows}},
        {"11 steps",
         Edited(good,
                [](serialize_utf8& r) {
                    // One above the limit of ten steps.
                    r.find_child("CORE")->find_child("RESULT")->set_attr("STEP", "11");
                }),
         {kTooManySteps}},
    };

    // Has a single row against the rich rule's four, so a refused text that was taken over in part
    // would show in the row count, the panel's size or the generated text.
    ZZSCore before;
    before.m_RHData.RULE_ID = RULE_INTEGER;
    before.m_vecRows = {MakeRow(gCmd::kAdd, ZSRange(0, 9), ZSRange(0, 9), ZSRange(0, 18))};
    before.m_nStep = 1;
    ZZSDlg dlg(L"libKaldur.so", &host_);
    ASSERT_TRUE(dlg.LoadStr(NoisyRuleText(before)));
    const std::string shown = dlg.GenerateStr();
    const CRect rect = dlg.GetDlgRect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(dlg.LoadStr(c.text));
        EXPECT_EQ(TakeNotices(), c.notices);
        EXPECT_EQ(service_.diagnostics.size(), c.diagnostics);
        // Unlike the notices, the diagnostics are not emptied by reading them; left alone, they
        // would count against the next case.
        service_.diagnostics.clear();
        EXPECT_EQ(dlg.RowWindows().size(), 1u);
        EXPECT_EQ(dlg.GetDlgRect(), rect);
        EXPECT_EQ(dlg.GenerateStr(), shown);
    }
    // Shows that the base text itself is accepted, so each refusal above came from its edit.
    ASSERT_TRUE(dlg.LoadStr(good));  // the edited texts differ from a good one only there
}

TEST_F(PanelTest, SettingsThatFailTheCheckGiveNoText) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    Find<QSpinBox>(dlg, ZZSDlg::IDC_STEP)->setValue(1);  // one step, no row to take it
    EXPECT_EQ(dlg.GenerateStr(), "");
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{RangeNotice(kStepsLabel)});
    // GenerateStr takes the controls into the core before it checks them, so the new step count
    // stays there even though no text came out.
    EXPECT_EQ(dlg.GetCore().m_nStep, 1);  // the controls were read all the same

    // The row's count of 1 does not help while the row is off, so the sum is still 0 against one
    // step. Once it is enabled below, 1 covers 1 and the text is written.
    ASSERT_TRUE(dlg.OnAddOperation(gCmd::kAdd));  // a disabled row takes no step
    EXPECT_EQ(dlg.GenerateStr(), "");
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{RangeNotice(kStepsLabel)});
    Find<QCheckBox>(*dlg.RowWindows()[0], CZZSRow::IDC_ENABLED)->setChecked(true);
    EXPECT_NE(dlg.GenerateStr(), "");
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(PanelTest, AddCommandsMakeDefaultRowsThatWaitToBeEnabled) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    auto* add = dlg.findChild<CDropDownBtn*>();
    ASSERT_NE(add, nullptr);
    // At (530, 10), 90 x 24, unless the final-result button reaches that far in the dialog
    // font: then right of it.
    const QRect finalResult = Find<QPushButton>(dlg, ZZSDlg::IDC_FINAL_RESULT)->geometry();
    EXPECT_EQ(add->geometry().size(), QSize(90, 24));
    EXPECT_EQ(add->y(), 10);
    // QRect::right() is the last pixel inside the button. With a right() of 520 the sum is 528 and
    // 530 wins; with 525 the add button moves to 533, leaving 7 free pixels between the two.
    EXPECT_EQ(add->x(), std::max(530, finalResult.right() + 8));
    EXPECT_FALSE(add->geometry().intersects(finalResult));
    // A click on the face adds an addition row without opening the menu; it is the first of the
    // five rows expected below.
    add->ClickFace();
    for (int id :
         {ZZSDlg::ID_ADD_MINUS, ZZSDlg::ID_ADD_TIMES, ZZSDlg::ID_ADD_DIVIDE, ZZSDlg::ID_ADD_PLUS}) {
        // Chooses this id in the menu that opens next. It lives for one pass only, so each opening
        // gets its own answer. The ids are not in menu order, so the rows must follow the order of
        // the choices.
        plat::MenuRecorder menu(id);
        add->OpenMenu();
    }
    // 加法运算, 减法运算, 乘法运算, 除法运算
    const std::vector<std::pair<int, std::wstring>> items = {
        {ZZSDlg::ID_ADD_PLUS, L"\u52A0\u6CD5\u8FD0\u7B97"},
        {ZZSDlg::ID_ADD_MINUS, L"\u51CF\u6CD5\u8FD0\u7B97"},
        {0, L""},
        {ZZSDlg::ID_ADD_TIMES, L"\u4E58\u6CD5\u8FD0\u7B97"},
        {ZZSDlg::ID_ADD_DIVIDE, L"\u9664\u6CD5\u8FD0\u7B97"},
    };
    ASSERT_EQ(add->MenuItems().size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(add->MenuItems()[i].id, items[i].first);
        EXPECT_EQ(add->MenuItems()[i].text, items[i].second);
        // The separator is the entry with id 0 and no text.
        EXPECT_EQ(add->MenuItems()[i].separator, items[i].first == 0);
    }
    const int ops[] = {gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv, gCmd::kAdd};
    ASSERT_EQ(dlg.RowWindows().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ZZSCoreRow row;
        dlg.RowWindows()[i]->Generate(row);
        // A divisor cannot be 0, so a division row starts both kinds of right operand at 1: the
        // plain number DR and the result MR. Its left operand still starts at 0.
        const int low = ops[i] == gCmd::kDiv ? 1 : 0;
        EXPECT_EQ(row.m_nOpe, ops[i]);
        EXPECT_FALSE(row.m_bEnabled);
        EXPECT_EQ(row.m_nCount, 1);
        EXPECT_EQ(row.DL.m_from, 0);
        EXPECT_EQ(row.DR.m_from, low);
        EXPECT_EQ(row.MR.m_from, low);
        EXPECT_EQ(row.MR.m_to, 100);
        EXPECT_TRUE(row.DR_A && row.MV_A);
    }
}

TEST_F(PanelTest, RowsPushTheControlsBelowThemAndGiveTheSpaceBack) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    const QWidget* top = Find<QWidget>(dlg, ZZSDlg::IDC_ROWS_TOP);
    // Everything from the bottom line down has to move with the rows; the controls in the next
    // list lie above them and must stay.
    const int moving[] = {ZZSDlg::IDC_ROWS_BOTTOM, ZZSDlg::IDC_BRACKET, ZZSDlg::IDC_YOUHUA};
    const int still[] = {ZZSDlg::IDC_STEP, ZZSDlg::IDC_FINAL_RESULT, ZZSDlg::IDC_ROWS_TOP};
    std::vector<int> start;
    for (int id : moving)
        start.push_back(Top(dlg, id));
    std::vector<int> startStill;
    for (int id : still)
        startStill.push_back(Top(dlg, id));
    // Without rows the bottom line sits 10 pixels below the top one.
    EXPECT_EQ(start[0], top->y() + 10);
    const CRect rect = dlg.GetDlgRect();
    const QWidget* bracket = Find<QWidget>(dlg, ZZSDlg::IDC_BRACKET);
    EXPECT_GE(rect.bottom, bracket->y() + bracket->height());
    // Making the panel may already have asked for a layout, so only the growth from here on is
    // checked.
    const int requests = host_.layoutRequests;

    // Three rows, stacked below the top line; everything from the bottom line down moves.
    for (int op : {gCmd::kAdd, gCmd::kMul, gCmd::kDiv})
        ASSERT_TRUE(dlg.OnAddOperation(op));
    const std::vector<CZZSRow*> rows = dlg.RowWindows();
    ASSERT_EQ(rows.size(), 3u);
    const int h = rows[0]->height();
    ASSERT_GT(h, 0);
    // Checks the whole layout for the rows given, in their order. Row i stands i row heights below
    // the first, and n rows push the moving controls and the panel's bottom down by n heights:
    // with rows 30 high, three rows make 90. An empty list means the starting layout.
    auto expectLayout = [&](const std::vector<CZZSRow*>& shown) {
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->x(), top->x() - 8) << i;
            EXPECT_EQ(shown[i]->y(), top->y() + top->height() + 2 + h * int(i)) << i;
        }
        const int n = static_cast<int>(shown.size());
        for (size_t i = 0; i < std::size(moving); ++i)
            EXPECT_EQ(Top(dlg, moving[i]), start[i] + h * n) << moving[i];
        for (size_t i = 0; i < std::size(still); ++i)
            EXPECT_EQ(Top(dlg, still[i]), startStill[i]) << still[i];
        EXPECT_EQ(dlg.GetDlgRect().bottom, rect.bottom + h * n);
        EXPECT_EQ(dlg.RowWindows(), shown);
    };
    expectLayout(rows);
    // One request for each row added, not one for the lot.
    EXPECT_EQ(host_.layoutRequests, requests + 3);

    // The first of three asks to be removed: the other two move up by a row.
    QPointer<CZZSRow> removed = rows[0];
    Find<QPushButton>(*rows[0], CZZSRow::IDC_REMOVE)->click();
    // The row is hidden at once but deleted later, because the request comes from a click on its
    // own button, which is still being handled at this point.
    EXPECT_TRUE(removed->isHidden());
    expectLayout({rows[1], rows[2]});
    EXPECT_EQ(host_.layoutRequests, requests + 4);
    // No event loop runs in the test, so the pending deletion has to be delivered by hand before
    // the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());

    // A request about a window that is not one of the rows changes nothing.
    QWidget stranger(&dlg);
    // The panel answers true, as for a request it has dealt with, even though it finds no such
    // row. The widget was declared after dlg and so is destroyed before it, which keeps the panel
    // from deleting it as a child.
    EXPECT_TRUE(SendRowMessage(&stranger, kRowRemoveEvent));
    EXPECT_TRUE(SendRowMessage(&stranger, kRowCopyEvent));
    expectLayout({rows[1], rows[2]});

    // A copy of an enabled ÷ row comes last, not enabled.
    Find<QCheckBox>(*rows[2], CZZSRow::IDC_ENABLED)->setChecked(true);
    // Differs from the default of 1, so the copy's count must have come from this row and not from
    // a new one.
    Find<QSpinBox>(*rows[2], CZZSRow::IDC_COUNT)->setValue(4);
    Find<QPushButton>(*rows[2], CZZSRow::IDC_COPY)->click();
    ASSERT_EQ(dlg.RowWindows().size(), 3u);
    expectLayout({rows[1], rows[2], dlg.RowWindows()[2]});
    ZZSCoreRow copy;
    dlg.RowWindows()[2]->Generate(copy);
    EXPECT_EQ(copy.m_nOpe, gCmd::kDiv);
    EXPECT_EQ(copy.m_nCount, 4);
    EXPECT_FALSE(copy.m_bEnabled);

    // Loading a text replaces the rows; none leaves the controls where they started.
    ZZSCore empty;
    // A text with another RULE_ID would be refused and the old rows would stay.
    empty.m_RHData.RULE_ID = RULE_INTEGER;
    ASSERT_TRUE(dlg.LoadStr(NoisyRuleText(empty)));
    expectLayout({});
    EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(PanelTest, TheTwentyFirstRowIsRefused) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(dlg.OnAddOperation(i % 2 ? gCmd::kSub : gCmd::kMul));
    EXPECT_TRUE(boxes_.Entries().empty());
    const CRect rect = dlg.GetDlgRect();
    const int bottom = Top(dlg, ZZSDlg::IDC_ROWS_BOTTOM);

    // Three ways to ask for one row too many: the add button, a row's copy button and the command
    // itself. Each must give one box and leave the row count and layout alone.
    dlg.findChild<CDropDownBtn*>()->ClickFace();
    Find<QPushButton>(*dlg.RowWindows()[3], CZZSRow::IDC_COPY)->click();
    EXPECT_FALSE(dlg.OnAddOperation(gCmd::kDiv));
    const auto boxes = boxes_.Entries();
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes)
        EXPECT_EQ(box.text, kTooManyRows);
    EXPECT_EQ(dlg.RowWindows().size(), 20u);
    EXPECT_EQ(dlg.GetDlgRect(), rect);
    EXPECT_EQ(Top(dlg, ZZSDlg::IDC_ROWS_BOTTOM), bottom);

    // With one row gone there is room again.
    Find<QPushButton>(*dlg.RowWindows()[0], CZZSRow::IDC_REMOVE)->click();
    EXPECT_TRUE(dlg.OnAddOperation(gCmd::kDiv));
    // Still the three boxes from before: the row that took the free place raised none.
    EXPECT_EQ(boxes_.Entries().size(), 3u);
}

TEST_F(PanelTest, TheSettingsDialogsChangeTheSettingsOnlyWhenAccepted) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    auto text = [&](int id) { return Find<QPushButton>(dlg, id)->text().toStdWString(); };
    EXPECT_EQ(text(ZZSDlg::IDC_FINAL_RESULT), ZSRange(0, 100).GetText());
    EXPECT_EQ(text(ZZSDlg::IDC_BRACKET), Bracket().GetText());

    // The stub holds this by reference, so changing it here changes how the next dialogs are
    // closed.
    bool accept = false;
    // Called where a dialog would wait for the user. It tells the three dialogs apart by type,
    // fills in values and then closes them as accept says.
    plat::ModalRunnerStub runner([&](QDialog& dialog) {
        if (auto* unit = dynamic_cast<CZSUnitDlg*>(&dialog)) {
            EXPECT_EQ(unit->GetMode(), CZSUnitDlg::kPlain);
            Find<QSpinBox>(dialog, CZSUnitDlg::IDC_FROM)->setValue(5);
            Find<QSpinBox>(dialog, CZSUnitDlg::IDC_TO)->setValue(60);
        } else if (dynamic_cast<CBracket*>(&dialog)) {
            Find<QSpinBox>(dialog, CBracket::IDC_SMALL)->setValue(2);
            Find<QSpinBox>(dialog, CBracket::IDC_MIDDLE)->setValue(1);
        } else if (dynamic_cast<CYouHua*>(&dialog)) {
            Find<QCheckBox>(dialog, CYouHua::kBoxIds[YouHuaSt::k0D])->click();
        }
        // The values have been entered by now, so cancelling proves that they are dropped. The
        // braces make this an int, which the lambda needs for both returns to have the same type.
        if (!accept)
            return int{plat::IDCANCEL};
        // Goes through the dialog's own OK button, so whatever the dialog does on accepting is
        // tested too.
        Find<QPushButton>(dialog, plat::IDOK)->click();
        return dialog.result();
    });
    // Cancelling comes first, while the settings still have their defaults; after an accepted
    // round the same values would be there either way.
    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        accept = accepted;
        dlg.OnFinalResult();
        dlg.OnBracket();
        dlg.OnYouHua();
        const ZZSCore& core = dlg.GetCore();
        EXPECT_EQ(core.m_DisResult.m_from, accepted ? 5 : 0);
        EXPECT_EQ(core.m_DisResult.m_to, accepted ? 60 : 100);
        EXPECT_EQ(core.m_Bracket.m_small, accepted ? 2u : 0u);
        EXPECT_EQ(core.m_Bracket.m_middle, accepted ? 1u : 0u);
        EXPECT_EQ(core.m_YouHua.IsOn(YouHuaSt::k0D), accepted);
        EXPECT_EQ(text(ZZSDlg::IDC_FINAL_RESULT), core.m_DisResult.GetText());
        EXPECT_EQ(text(ZZSDlg::IDC_BRACKET), core.m_Bracket.GetText());
        EXPECT_EQ(text(ZZSDlg::IDC_YOUHUA), core.m_YouHua.GetText());
    }
    // Three dialogs in each of two rounds.
    EXPECT_EQ(runner.Runs(), 6);
    // The rows' ranges that follow the final-result range show the accepted one, in new rows
    // and in rows there already.
    auto followed = [&](const CZZSRow* row) {
        return Find<QPushButton>(*row, CZZSRow::RangeButtonId(CZZSRow::kMV))->text();
    };
    ASSERT_TRUE(dlg.OnAddOperation(gCmd::kAdd));
    EXPECT_EQ(followed(dlg.RowWindows().back()).toStdWString(), ZSRange(5, 60).GetText());
    ZZSCore other = dlg.GetCore();
    // Needed for LoadStr to take the text as one of this rule.
    other.m_RHData.RULE_ID = RULE_INTEGER;
    // Unlike both the default and the accepted range, so the row's button must change once on
    // loading and again when the dialog is accepted.
    other.m_DisResult = ZSRange(70, 80);
    other.m_vecRows = {ZZSCoreRow()};
    ASSERT_TRUE(dlg.LoadStr(NoisyRuleText(other)));
    ASSERT_EQ(dlg.RowWindows().size(), 1u);
    EXPECT_EQ(followed(dlg.RowWindows()[0]).toStdWString(), ZSRange(70, 80).GetText());
    // accept is still true from the last round of the loop, so the stub enters 5 and 60 again,
    // this time with a row already in place.
    dlg.OnFinalResult();  // accepted: [5, 60]
    EXPECT_EQ(followed(dlg.RowWindows()[0]).toStdWString(), ZSRange(5, 60).GetText());
    EXPECT_EQ(runner.Runs(), 7);
    // The buttons run the same commands.
    accept = false;
    Find<QPushButton>(dlg, ZZSDlg::IDC_FINAL_RESULT)->click();
    Find<QPushButton>(dlg, ZZSDlg::IDC_BRACKET)->click();
    Find<QPushButton>(dlg, ZZSDlg::IDC_YOUHUA)->click();
    // Seven runs so far and one for each of the three buttons.
    EXPECT_EQ(runner.Runs(), 10);
}

TEST_F(PanelTest, WhatTheRuleTellsItsHost) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    EXPECT_EQ(dlg.GetRuleGUIId(), RULE_INTEGER);
    EXPECT_EQ(dlg.GetRuleIcon(), ICON_INTEGER);
    EXPECT_EQ(dlg.GetDlgEx(), &dlg);
    EXPECT_EQ(dlg.GetRHDataPtr(), &dlg.GetCore().m_RHData);
    const TiTypeOffer offer = dlg.GetTiTypeOptions();
    EXPECT_TRUE(offer.normal && offer.column && offer.equation && offer.fillDigits);

    // Starts with one entry to show that the templates are appended: 1 + 4 makes 5, and the names
    // are read from index 1.
    std::vector<CellBaseTemplete*> templates{nullptr};
    dlg.GetCellTempletes(templates);
    ASSERT_EQ(templates.size(), 5u);
    std::vector<std::wstring> names;
    for (size_t i = 1; i < templates.size(); ++i)
        names.push_back(templates[i]->GetTempleteName());
    EXPECT_EQ(names,
              (std::vector<std::wstring>{L"ZZSTemplete", L"ZZSShuShiTemplete",
                                         L"ZZSTianShuTemplete", L"ZZSShuShiTianShuTemplete"}));
    dlg.DestroyEngine(nullptr);
    EXPECT_EQ(dlg.IncEngineCount(), 1);  // a null engine left the count alone
}

TEST_F(PanelTest, EntryPointsMakeAPanelOnlyUnderAParent) {
    EXPECT_EQ(CreateDllInstance(L"libKaldur.so", nullptr), nullptr);
    DestroyDllInstance(nullptr);
    iRule* rule = CreateDllInstance(L"libKaldur.so", &host_);
    ASSERT_NE(rule, nullptr);
    auto* panel = dynamic_cast<ZZSDlg*>(rule->GetDlgEx());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &host_);
    EXPECT_EQ(panel->GetModuleFileName(), L"libKaldur.so");
    // Turns null when the panel is destroyed, which is how the test sees it without touching a
    // deleted object.
    QPointer<QWidget> watch = panel;
    DestroyDllInstance(rule);
    // No posted events are delivered in between, so the panel must be deleted within the call,
    // unlike a removed row.
    EXPECT_TRUE(watch.isNull());

    // A rule that another module made is not this plug-in's to delete.
    FakeRule other(RULE_FORMULA, ICON_FORMULA, &host_);
    // This rule is a local of the test and is destroyed at its end; the call must leave it whole
    // and under its parent.
    DestroyDllInstance(&other);
    EXPECT_EQ(other.parentWidget(), &host_);
}

}  // namespace
