/*
 * Checks the row widget that shows and edits one ZYLSCoreRow. Init puts a core row into the
 * controls, the operand buttons open the settings dialog for their part, and Generate gives the
 * edited row back. A stub runner answers the dialog in place of a user, and a recording parent
 * widget catches the requests to remove or clone a row.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/CZYLSRow.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"
#include "rulerows/xbutton/CXButton.h"

namespace {

using R = CZYLSRow;
const std::wstring kDefaultLimit = L"[\u9ED8\u8BA4\u9650\u5B9A]";

CXButton* Button(const R& row, int id) {
    return ControlOf<CXButton>(row, id);
}

// Records the row messages the parent gets.
class Holder : public QWidget {
public:
    bool event(QEvent* e) override {
        // Both event types must arrive as RowMessageEvent for the cast to hold. Returning true
        // marks them as handled; other events take the normal QWidget path.
        if (e->type() == kRowRemoveEvent || e->type() == kRowCopyEvent) {
            got.push_back({e->type(), static_cast<RowMessageEvent*>(e)->Row()});
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<std::pair<QEvent::Type, QWidget*>> got;
};

class ZYLSRowTest : public WithNotices {};

TEST_F(ZYLSRowTest, ShowsTheRowAndGivesItBackAsEdited) {
    ZYLSCoreRow given;
    given.m_nOpe = gCmd::kMul;
    given.MR = ZSRange(2, 20);
    given.MR_A = false;
    given.m_nCount = 4;
    R row;
    row.Init(given);
    // The list index is not the stored code: kMul (256) is entry 2 and kDiv (257) is entry 3.
    EXPECT_EQ(ControlOf<QComboBox>(row, R::IDC_OPERATION)->currentIndex(), 2);
    EXPECT_EQ(ControlOf<QSpinBox>(row, R::IDC_COUNT)->value(), 4);
    // ML_A is set by default, so the left button names the default limit; MR_A was cleared above,
    // so the right one does not.
    EXPECT_EQ(Button(row, R::IDC_LEFT)->CellText(0, 1), kDefaultLimit);
    EXPECT_NE(Button(row, R::IDC_LEFT)->CellValue(0, 0), nullptr);
    EXPECT_EQ(Button(row, R::IDC_RIGHT)->CellText(0, 1), L"");
    // The value has no final range of its own, so its limit text sits in cell (0, 0) instead of
    // (0, 1).
    EXPECT_EQ(Button(row, R::IDC_VALUE)->CellText(0, 0), kDefaultLimit);

    ControlOf<QComboBox>(row, R::IDC_OPERATION)->setCurrentIndex(3);
    row.OnCbnSelchangeComboOpe();
    ControlOf<QSpinBox>(row, R::IDC_COUNT)->setValue(7);
    Click(row, R::IDC_ENABLED);  // off
    for (int id : {R::IDC_COUNT, R::IDC_LEFT, R::IDC_RIGHT, R::IDC_VALUE, R::IDC_OPERATION})
        EXPECT_FALSE(ControlOf<QWidget>(row, id)->isEnabled()) << id;
    for (int id : {R::IDC_REMOVE, R::IDC_CLONE})
        EXPECT_TRUE(ControlOf<QWidget>(row, id)->isEnabled()) << id;
    ZYLSCoreRow out;
    row.Generate(out);
    EXPECT_EQ(out.m_nOpe, gCmd::kDiv);
    // The count stays positive beside the cleared flag; a negative count for a disabled row exists
    // only in the node form.
    EXPECT_EQ(out.m_nCount, 7);
    EXPECT_FALSE(out.m_bEnabled);
    EXPECT_EQ(out.MR.GetText(), L"[2, 20]");

    ZYLSCoreRow odd;
    odd.m_nOpe = 99;  // no entry of the list
    row.Init(odd);
    // An unknown code leaves the box without a choice instead of showing some other operation.
    EXPECT_EQ(ControlOf<QComboBox>(row, R::IDC_OPERATION)->currentIndex(), -1);
}

TEST_F(ZYLSRowTest, OperandButtonsEditTheirPartThroughTheSettingsDialog) {
    R row;
    int seenMode = 0;
    int answer = plat::IDOK;
    // Takes the place of the modal loop and reads answer at the time of the click, so answer must
    // be set beforehand. For OK it switches the part to an explicit range and returns the dialog's
    // own result.
    plat::ModalRunnerStub runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CLumdarDlg&>(d);
        seenMode = dlg.GetMode();
        if (answer == plat::IDCANCEL)
            return answer;
        Click(dlg, CLumdarDlg::IDC_EXPLICIT);
        Click(dlg, 1);
        return dlg.result();
    });
    answer = plat::IDCANCEL;
    Click(row, R::IDC_LEFT);
    EXPECT_EQ(seenMode, CLumdarDlg::kLeft);
    EXPECT_EQ(Button(row, R::IDC_LEFT)->CellText(0, 1), kDefaultLimit);
    answer = plat::IDOK;
    Click(row, R::IDC_LEFT);
    EXPECT_EQ(Button(row, R::IDC_LEFT)->CellText(0, 1), L"");  // the range is shown now
    Click(row, R::IDC_VALUE);
    EXPECT_EQ(seenMode, CLumdarDlg::kValue);
    ZYLSCoreRow out;
    row.Generate(out);
    // The accepted dialogs for the left operand and the value cleared their flags; the right
    // operand was not opened and keeps its flag.
    EXPECT_FALSE(out.ML_A);
    EXPECT_FALSE(out.MV_A);
    EXPECT_TRUE(out.MR_A);
    // One cancelled and one accepted run for the left button, one for the value.
    EXPECT_EQ(runner.Runs(), 3);
}

TEST_F(ZYLSRowTest, RemoveAndCloneAskTheParent) {
    Holder holder;
    // Allocated with new because the holder owns the row as its Qt child and deletes it.
    auto* row = new R(&holder);
    Click(*row, R::IDC_REMOVE);
    Click(*row, R::IDC_CLONE);
    ASSERT_EQ(holder.got.size(), 2u);
    EXPECT_EQ(holder.got[0].first, kRowRemoveEvent);
    EXPECT_EQ(holder.got[1].first, kRowCopyEvent);
    EXPECT_EQ(holder.got[0].second, row);
}

}  // namespace
