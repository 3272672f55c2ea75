// The remainder rule's panel offscreen: rule texts in and out, the row limit, row selection and
// layout shifts, the advanced options, and its cell template.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "page/model/CellBaseData.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rules/pravik/panel/CZZSYuAdvanced.h"
#include "rules/pravik/panel/CZZSYuRow.h"
#include "rules/pravik/panel/ZZSYuDlg.h"
#include "rules/pravik/tests/YuEngineTestSupport.h"

namespace {

// Parses a rule text and writes it out again in one fixed form, so that two texts compare by
// content and not by formatting.
std::string Tree(const std::string& text) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text));
    return root.generate(false);
}

// Controls carry their decimal id as object name. An id that is not on the panel gives a null
// pointer here, so pass only ids that exist. The result is relative to the control's parent.
int Top(QWidget& dlg, int id) {
    return dlg.findChild<QWidget*>(QString::number(id))->y();
}

// Each test makes its panel as a local variable, which is destroyed before parent_. That order
// matters: a parent deletes the children it still has, and these are not on the heap.
class YuDlgTest : public WithNotices {
protected:
    QWidget parent_;
    plat::MessageBoxRecorder boxes_;
};

TEST_F(YuDlgTest, RuleTextsRoundTripAndARefusedTextChangesNothing) {
    ZZSYuDlg dlg(L"libPravik.so", &parent_);
    EXPECT_EQ(dlg.GetRuleGUIId(), RULE_REMAINDER);
    EXPECT_EQ(dlg.GetRuleIcon(), ICON_REMAINDER);
    const int gap = Top(dlg, ZZSYuDlg::IDC_ROWS_BOTTOM) - Top(dlg, ZZSYuDlg::IDC_ROWS_TOP);
    EXPECT_EQ(gap, 10);  // an empty row area

    ZZSYuCore core = YuCore({10, 99}, {2, 9}, {1, 20}, {0, 8});
    // A copy of the first row, so it is selected as well.
    ZZSYuCoreRow second = core.m_vecRows[0];
    second.L = ZSRange(0, 50);
    core.m_vecRows.push_back(second);
    core.m_vecRows[0].VD = true;  // rows 1 and 2 selected: row 2 stays selected
    core.m_strYuReplace = L"__";
    ASSERT_TRUE(dlg.LoadStr(YuRuleText(core)));
    ASSERT_EQ(dlg.RowWindows().size(), 2u);
    EXPECT_FALSE(dlg.RowWindows()[0]->IsSelected());
    EXPECT_TRUE(dlg.RowWindows()[1]->IsSelected());
    const std::string saved = dlg.GenerateStr();
    ASSERT_FALSE(saved.empty());
    // The save reads the windows, where row 1 lost its selection, so the expected text must have
    // it unselected too.
    core.m_vecRows[0].VD = false;
    EXPECT_EQ(Tree(saved), Tree(YuRuleText(core)));

    // Refused texts: the panel and its settings stay, and the next save writes them.
    ZZSYuCore other = core;
    // A well-formed text of another rule, refused for its id, beside one that does not parse at
    // all.
    other.m_RHData.RULE_ID = 1;
    for (const std::string& bad : {std::string("not a rule"), YuRuleText(other)}) {
        EXPECT_FALSE(dlg.LoadStr(bad));
        EXPECT_EQ(dlg.RowWindows().size(), 2u);
        // Saving again shows that the settings behind the windows were kept, not just the number
        // of rows.
        EXPECT_EQ(Tree(dlg.GenerateStr()), Tree(saved));
    }
    // A core that does not load (no "ADVANCE") leaves the rows.
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(YuRuleText(core)));
    // The text still parses and has the right id, so the refusal comes only from loading the core,
    // the last step that can fail.
    rule.find_child("CORE")->remove_children("ADVANCE");
    EXPECT_FALSE(dlg.LoadStr(rule.generate()));
    EXPECT_EQ(Tree(dlg.GenerateStr()), Tree(saved));
    service_.diagnostics.clear();
    // Refused texts are reported by the return value alone, without a box.
    EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(YuDlgTest, RowsSelectOneAtATimeShiftTheControlsAndStopAtTen) {
    ZZSYuDlg dlg(L"libPravik.so", &parent_);
    // Taken while the panel has no rows; the later positions are this base plus a number of row
    // heights.
    const int advanced = Top(dlg, ZZSYuDlg::IDC_ADVANCED);
    const int height = dlg.GetDlgRect().Height();
    ASSERT_TRUE(dlg.OnAddDivision());
    // Measured and not written as a number, so the test does not depend on the font.
    const int rowHeight = dlg.RowWindows()[0]->height();
    EXPECT_FALSE(dlg.RowWindows()[0]->IsSelected());  // added unselected, buttons disabled
    EXPECT_FALSE(dlg.RowWindows()[0]
                     ->findChild<QPushButton*>(QString::number(CZZSYuRow::IDC_DIVIDEND))
                     ->isEnabled());
    EXPECT_EQ(Top(dlg, ZZSYuDlg::IDC_ADVANCED), advanced + rowHeight);
    EXPECT_EQ(dlg.GetDlgRect().Height(), height + rowHeight);
    ASSERT_TRUE(dlg.OnAddDivision());
    ASSERT_TRUE(dlg.OnAddDivision());

    // Selecting one unselects the others.
    auto select = [&](int i) {
        // A real click takes the full path: the row sends its event to the panel, and the panel
        // unselects the other rows.
        auto* box = dlg.RowWindows()[i]->findChild<QAbstractButton*>(
            QString::number(CZZSYuRow::IDC_SELECTED));
        box->click();
    };
    select(0);
    select(2);
    EXPECT_FALSE(dlg.RowWindows()[0]->IsSelected());
    EXPECT_TRUE(dlg.RowWindows()[2]->IsSelected());

    // Removing the middle row moves the third up into its place and the controls up.
    CZZSYuRow* third = dlg.RowWindows()[2];
    // Read before the removal, because that row and its position are gone afterwards.
    const int middleTop = dlg.RowWindows()[1]->y();
    // The row is removed from within the click of its own button. The list must already be shorter
    // when click() returns.
    dlg.RowWindows()[1]->findChild<QPushButton*>(QString::number(CZZSYuRow::IDC_DELETE))->click();
    ASSERT_EQ(dlg.RowWindows().size(), 2u);
    EXPECT_EQ(dlg.RowWindows()[1], third);
    EXPECT_EQ(third->y(), middleTop);
    // Three rows were added and one removed, so two row heights remain.
    EXPECT_EQ(Top(dlg, ZZSYuDlg::IDC_ADVANCED), advanced + 2 * rowHeight);

    // Goes from two rows to ten without a box; the single box found below therefore belongs to the
    // refused eleventh.
    while (dlg.RowWindows().size() < 10)
        ASSERT_TRUE(dlg.OnAddDivision());
    EXPECT_FALSE(dlg.OnAddDivision());
    ASSERT_EQ(boxes_.Entries().size(), 1u);
    EXPECT_EQ(boxes_.Entries()[0].text, kTooManyRowsNotice);
    EXPECT_EQ(dlg.RowWindows().size(), 10u);
}

TEST_F(YuDlgTest, AdvancedOptionsKeepOrTakeTheFillText) {
    ZZSYuDlg dlg(L"libPravik.so", &parent_);
    {
        // The stub stands in for the modal loop, so nothing waits for a user. Each stub has its
        // own block, so the first is gone before the second is set.
        plat::ModalRunnerStub cancel([](QDialog&) { return plat::IDCANCEL; });
        dlg.OnAdvanced();
    }
    EXPECT_EQ(dlg.GetCore().m_strYuReplace, L"(   )");
    {
        plat::ModalRunnerStub typed([](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>(QString::number(CZZSYuAdvanced::IDC_FILL));
            // The dialog must open with the stored text, which OnAdvanced hands over before
            // running it.
            EXPECT_EQ(combo->currentText(), QStringLiteral("(   )"));
            combo->setEditText(QStringLiteral("[ ]"));
            // Valid because OnAdvanced runs no other dialog class.
            static_cast<CZZSYuAdvanced&>(d).OnOK();
            return d.result();
        });
        dlg.OnAdvanced();
    }
    EXPECT_EQ(dlg.GetCore().m_strYuReplace, L"[ ]");
}

TEST_F(YuDlgTest, TheTemplateDrawsItsCellsWithTheAnswerColourWhereTheAnswerDiffers) {
    ZZSYuDlg dlg(L"libPravik.so", &parent_);
    std::vector<CellBaseTemplete*> templates;
    dlg.GetCellTempletes(templates);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]->GetTempleteName(), L"ZZSYuTemplete");
    // The cell names its template by text only, so the panel's template has to be registered under
    // that name before drawing.
    Add2TempleteMap(templates[0]);

    CellResource resource;
    resource.SetFontSize(4);
    // Black text on a white image: any reddish pixel must then come from the answer colour.
    resource.SetTextColor(RGB(0, 0, 0));
    CellBaseData cell;
    cell.SetCellResPtr(&resource);
    cell.SetCellTmpltName(L"ZZSYuTemplete");
    cell.SetTimu(L"17\u00F75\uFF1D(   )\u2026\u2026(   )");
    cell.SetDaan(L"17\u00F75\uFF1D3\u2026\u20262");
    // Draws the cell with the given answer and counts the reddish pixels.
    auto answerPixels = [&](int showQuestion, const std::wstring& answer) {
        resource.SetShowTimu(showQuestion);
        cell.SetDaan(answer);
        QImage image(900, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The block ends the device context before the pixels are read. The size must be
            // calculated before GetCellSize is asked for it.
            CDC dc(&image);
            cell.CalculateCellRect(&dc);
            const CSize size = cell.GetCellSize();
            cell.DrawOneCell(&dc, {0, 0, size.cx, size.cy});
        }
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Adds 1 for a reddish pixel. White fails on green and blue (255), black fails on
                // red (0); the loose limits leave room for blended glyph edges.
                red += qRed(p) > 140 && qGreen(p) < 110 && qBlue(p) < 110;
            }
        return red;
    };
    EXPECT_GT(answerPixels(1, L"17\u00F75\uFF1D3\u2026\u20262"), 0);
    EXPECT_GT(answerPixels(0, L"17\u00F75\uFF1D3\u2026\u20262"), 0);
    EXPECT_EQ(answerPixels(1, L"17\u00F75\uFF1D(   )\u2026\u2026(   )"), 0);  // nothing differs
}

}  // namespace
