// The unit conversion rule's panel offscreen: the group menu built from the stored unit
// configuration, its editing, the rows, the rule texts and the cell template.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellBaseData.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/unitdraw/UnitDraw.h"
#include "rulerows/uniteditors/CUnitConvRowUI.h"
#include "rulerows/uniteditors/CUnitEdit.h"
#include "rules/brennic/panel/UnitConvDlg.h"
#include "rules/brennic/panel/UnitSetStore.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "services/tablestore/WriteFailureText.h"
#include "testsupport/FolderBus.h"
#include "testsupport/GlobalTableTest.h"

namespace {

using namespace unittest;

const std::wstring kTooManyRows = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";  // 太多运算规则！
const std::wstring kWeight = L"\u91CD\u91CF";                                     // 重量
const std::wstring kVolume = L"\u4F53\u79EF";                                     // 体积

// The bus of the panel's program folder; counts the unit configuration's saved messages.
class UnitSetBus : public FolderBus {
public:
    using FolderBus::FolderBus;
    // Counts the saved message and still passes it on to FolderBus, so counting changes no answer
    // the panel gets. Tests read saved to tell a stored edit from a cancelled or refused one.
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_UNIT_SET_SAVED)
            ++saved;
        return FolderBus::Dispatch(id, wparam, lparam);
    }
    int saved = 0;
};

// A second series beside the lengths, of two units with rates 1000 and 1. The closing 1 is how
// many of its units a term combines.
GroupUnit Weights() {
    GroupUnit g = MakeGroup(
        {MakeUnit(L"\u5343\u514B", L"1000", 1, 99), MakeUnit(L"\u514B", L"1", 1, 999)}, 1);
    g.NAME = kWeight;
    return g;
}

// The configuration text with root "SU" of the series.
std::string ConfigText(const std::vector<GroupUnit>& groups) {
    SetUnit units;
    units.m_Groups = groups;
    serialize_utf8 root("SU");
    units.Generate(&root);
    return root.generate();
}

// Loads the text and writes it out again, so two texts are compared as trees in one common form
// and not byte for byte. A text that does not load fails the test here, but the function still
// returns.
std::string Tree(const std::string& text) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text));
    return root.generate(false);
}

// Collects the menu's texts in order and checks on the way that the ids run without a gap from
// ID_GROUP_FIRST. OnGroupMenu relies on that numbering: ID_GROUP_FIRST + 1 has to mean the second
// series.
std::vector<std::wstring> MenuNames(const UnitConvDlg& dlg) {
    std::vector<std::wstring> names;
    int id = UnitConvDlg::ID_GROUP_FIRST;
    for (const plat::MenuItem& item : dlg.AddButton()->MenuItems()) {
        EXPECT_EQ(item.id, id++);
        names.push_back(item.text);
    }
    return names;
}

// Controls are found by object name, which is the control id in decimal. The result is used
// unchecked, so the id must belong to a child that exists.
int Top(const QWidget& dlg, int id) {
    return dlg.findChild<QWidget*>(QString::number(id))->y();
}

// Fixture for the panel tests. The dialogs are locals of the tests, so they are destroyed before
// parent_ and the parent has no child left to delete.
class UnitDlgTest : public GlobalTableTest<UnitSetBus> {
protected:
    // A test that provokes a report on purpose has to call ClearDiagnostics before it ends, or it
    // fails here. The message indexes the first entry only on failure, when the list is known to
    // hold one.
    void TearDown() override { EXPECT_TRUE(bus.Diagnostics().empty()) << bus.Diagnostics()[0]; }
    QWidget parent_;
    // The entries add up over a whole test, so a later check counts the earlier boxes too.
    plat::MessageBoxRecorder boxes_;
};

TEST_F(UnitDlgTest, TheGroupMenuListsTheStoredSeries) {
    {
        // Made before anything is saved and closed again by its scope, so this panel shows the
        // state without a configuration.
        UnitConvDlg empty(L"libBrennic.so", &parent_);
        EXPECT_TRUE(empty.AddButton()->MenuItems().empty());  // nothing stored
        EXPECT_FALSE(empty.OnGroupMenu(UnitConvDlg::ID_GROUP_FIRST));
        EXPECT_TRUE(empty.RowWindows().empty());
    }
    ASSERT_TRUE(unitsetstore::SaveText(ConfigText({Lengths(1), Weights()})));
    // The configuration has to be stored before this line, because the constructor builds the menu
    // from it.
    UnitConvDlg dlg(L"libBrennic.so", &parent_);
    EXPECT_EQ(MenuNames(dlg), (std::vector<std::wstring>{kLen, kWeight}));
    // With two series the valid ids are ID_GROUP_FIRST and ID_GROUP_FIRST + 1; these are the
    // neighbours just outside on both sides.
    for (int id : {UnitConvDlg::ID_GROUP_FIRST - 1, UnitConvDlg::ID_GROUP_FIRST + 2})
        EXPECT_FALSE(dlg.OnGroupMenu(id)) << id;
    EXPECT_TRUE(dlg.OnGroupMenu(UnitConvDlg::ID_GROUP_FIRST + 1));
    dlg.AddButton()->ClickFace();  // the face's command is the first series
    // One row from the menu call and one from the face; the refused ids added none. Rows stand in
    // the order they were added, so the weights come first.
    ASSERT_EQ(dlg.RowWindows().size(), 2u);
    UnitConvCoreRow row;
    dlg.RowWindows()[0]->Generate(row);
    EXPECT_EQ(row.m_GU_LL.NAME, kWeight);
    EXPECT_EQ(row.m_GU_RR.NAME, kWeight);
    EXPECT_EQ(row.m_GU_RR.m_Units.size(), 2u);
    EXPECT_TRUE(row.V);
    dlg.RowWindows()[1]->Generate(row);
    EXPECT_EQ(row.m_GU_LL.NAME, kLen);
}

TEST_F(UnitDlgTest, AHostileStoredConfigurationGivesAnEmptyMenu) {
    const std::string good = ConfigText({Lengths(1), Weights()});
    // One series over the limit. The loop below gives them different names, so the count is what
    // sets this case apart and not a repeated name.
    std::vector<GroupUnit> tooMany(SetUnit::kMaxGroups + 1, Lengths(1));
    for (size_t i = 0; i < tooMany.size(); ++i)
        tooMany[i].NAME = std::to_wstring(i);
    const struct {
        const char* what;
        std::function<void()> store;
    } cases[] = {
        {"tampered",
         [&] {
             ASSERT_TRUE(unitsetstore::SaveText(good));
             auto row = GetRow(unitsetstore::kSettingName);
             ASSERT_TRUE(row);
             // Flips one bit in the middle of the value, while the row is put back with its old
             // crc, so the two no longer belong together.
             row->value[row->value.size() / 2] ^= 0x20;
             PutRow(unitsetstore::kSettingName, row->value, row->crc);
         }},
        {"not a tree", [] { ASSERT_TRUE(unitsetstore::SaveText("not a node tree")); }},
        {"another root",
         [&] {
             serialize_utf8 root;
             ASSERT_TRUE(root.load(good));
             // The tree stays well formed with all its series; only the root's name differs from
             // the expected SU.
             root.set_name("XU");
             ASSERT_TRUE(unitsetstore::SaveText(root.generate()));
         }},
        {"too many series", [&] { ASSERT_TRUE(unitsetstore::SaveText(ConfigText(tooMany))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores the good text again in every round, so a case does not start from the bad text of
        // the one before. The two menu entries checked below prove that there is something for the
        // rebuild to clear.
        ASSERT_TRUE(unitsetstore::SaveText(good));
        UnitConvDlg dlg(L"libBrennic.so", &parent_);
        ASSERT_EQ(MenuNames(dlg).size(), 2u);
        c.store();
        dlg.BuildGroupMenu();
        EXPECT_TRUE(dlg.AddButton()->MenuItems().empty());
        // The set in memory has to be emptied with the menu, otherwise a menu id could still add a
        // row from the old configuration.
        EXPECT_TRUE(dlg.GetSetUnit().m_Groups.empty());
        EXPECT_FALSE(dlg.OnGroupMenu(UnitConvDlg::ID_GROUP_FIRST));
        bus.ClearDiagnostics();  // the store reports the tampered row
    }
}

TEST_F(UnitDlgTest, AnEditedConfigurationIsStoredTheMenuRebuiltAndTheBusTold) {
    ASSERT_TRUE(unitsetstore::SaveText(ConfigText({Lengths(1)})));
    UnitConvDlg dlg(L"libBrennic.so", &parent_);
    const std::string edited = ConfigText({Lengths(1), Weights()});
    std::string shown;
    // The stub captures this by reference, so changing it between calls switches the same runner
    // from cancel to OK.
    int answer = plat::IDCANCEL;
    // Stands in for the modal loop of the editor. It puts the edited text into the editor whatever
    // the answer is, so the cancelled run shows that the panel drops an edit that was really made.
    plat::ModalRunnerStub runner([&](QDialog& dialog) -> int {
        auto* editor = dynamic_cast<CUnitEdit*>(&dialog);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return plat::IDCANCEL;
        // Taken before Init replaces the content, so it holds what the panel handed to the editor.
        shown = editor->Generate();
        editor->Init(edited);
        return answer;
    });
    dlg.OnUnitSet();  // cancelled: nothing changes
    EXPECT_EQ(Tree(shown), Tree(ConfigText({Lengths(1)})));
    EXPECT_EQ(MenuNames(dlg), std::vector<std::wstring>{kLen});
    EXPECT_EQ(bus.saved, 0);

    // An edit data.db does not take is told; the stored configuration and the menu stay.
    answer = plat::IDOK;
    // Writes to the global table fail from here until Allow below. The answer is already OK, so
    // the failing write is the only thing that stops this edit.
    refused_writes::Refuse(*Db(), tablestore::kGlobalTable);
    dlg.OnUnitSet();
    ASSERT_EQ(boxes_.Entries().size(), 1u);
    EXPECT_EQ(boxes_.Entries()[0].caption, L"单位配置");
    EXPECT_EQ(boxes_.Entries()[0].text,
              NotStoredText(L"单位配置没有保存", plat::WriteFailure::kRefused));
    EXPECT_EQ(Tree(unitsetstore::ReadText()), Tree(ConfigText({Lengths(1)})));
    EXPECT_EQ(MenuNames(dlg), std::vector<std::wstring>{kLen});
    // The saved message goes out only after a successful write, so listeners are not told of a
    // configuration that was not stored.
    EXPECT_EQ(bus.saved, 0);
    bus.ClearDiagnostics();  // the store reports the refused write
    refused_writes::Allow(*Db(), tablestore::kGlobalTable);

    dlg.OnUnitSet();
    EXPECT_EQ(Tree(unitsetstore::ReadText()), Tree(edited));
    EXPECT_EQ(MenuNames(dlg), (std::vector<std::wstring>{kLen, kWeight}));
    EXPECT_EQ(bus.saved, 1);
    // The cancelled, the refused and the stored edit opened the editor once each.
    EXPECT_EQ(runner.Runs(), 3);
}

TEST_F(UnitDlgTest, RowsStackUpToTwentyAndMoveUpWhenOneIsRemoved) {
    ASSERT_TRUE(unitsetstore::SaveText(ConfigText({Lengths(1), Weights()})));
    UnitConvDlg dlg(L"libBrennic.so", &parent_);
    // Without rows the two markers are 10 apart; the rows are stacked between them.
    EXPECT_EQ(Top(dlg, UnitConvDlg::IDC_ROWS_BOTTOM) - Top(dlg, UnitConvDlg::IDC_ROWS_TOP), 10);
    const int first = UnitConvDlg::ID_GROUP_FIRST;
    for (int i = 0; i < 20; ++i) {
        const CRect before = dlg.GetDlgRect();
        // Even rounds add a length row and odd rounds a weight row, so the first row is a length
        // and the second a weight. The copy check further down depends on this.
        ASSERT_TRUE(dlg.OnGroupMenu(first + i % 2));
        // The panel grows by the height of the row just added, not by a fixed step.
        EXPECT_EQ(dlg.GetDlgRect().bottom - before.bottom, dlg.RowWindows().back()->height());
    }
    const CRect full = dlg.GetDlgRect();
    // This button lies below the rows, so its position shows whether the controls underneath move
    // with them.
    const int youHua = Top(dlg, UnitConvDlg::IDC_YOUHUA);
    // The 21st row is refused with a message, and neither the panel's size nor the button may
    // change.
    EXPECT_FALSE(dlg.OnGroupMenu(first));
    ASSERT_EQ(boxes_.Entries().size(), 1u);
    EXPECT_EQ(boxes_.Entries()[0].text, kTooManyRows);
    EXPECT_EQ(dlg.RowWindows().size(), 20u);
    EXPECT_EQ(dlg.GetDlgRect(), full);
    EXPECT_EQ(Top(dlg, UnitConvDlg::IDC_YOUHUA), youHua);

    // Removing the first row moves the others up by its height and shrinks the panel.
    std::vector<CUnitConvRowUI*> rows = dlg.RowWindows();
    const int h = rows[0]->height();
    const int secondTop = rows[1]->y(), thirdTop = rows[2]->y();
    ASSERT_TRUE(SendRowMessage(rows[0], kRowRemoveEvent));
    ASSERT_EQ(dlg.RowWindows().size(), 19u);
    EXPECT_EQ(dlg.RowWindows()[0], rows[1]);
    EXPECT_EQ(rows[1]->y(), secondTop - h);
    EXPECT_EQ(rows[2]->y(), thirdTop - h);
    EXPECT_EQ(dlg.GetDlgRect().bottom, full.bottom - h);
    EXPECT_EQ(Top(dlg, UnitConvDlg::IDC_YOUHUA), youHua - h);

    // A copy joins at the end; at 20 rows a copy is refused too.
    ASSERT_TRUE(SendRowMessage(rows[1], kRowCopyEvent));
    ASSERT_EQ(dlg.RowWindows().size(), 20u);
    UnitConvCoreRow copied;
    dlg.RowWindows().back()->Generate(copied);
    // The copied row is the old second one, which was added in an odd round and so is a weight.
    EXPECT_EQ(copied.m_GU_LL.NAME, kWeight);
    ASSERT_TRUE(SendRowMessage(rows[1], kRowCopyEvent));
    EXPECT_EQ(dlg.RowWindows().size(), 20u);
    // One box from the refused menu row and one from the refused copy.
    EXPECT_EQ(boxes_.Entries().size(), 2u);
    // No event loop runs in the test, so deletions put off with deleteLater are delivered here,
    // while the panel still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Settings with two rows, one of a series the configuration does not hold, and a switch on.
UnitConvCore TwoRows() {
    UnitConvCore core;
    core.m_RHData.RULE_ID = RULE_UNIT_CONVERSION;
    core.m_RHData.wanted = 12;
    // The same units as the weights under another name, so only the name tells that the series is
    // not configured.
    GroupUnit volume = Weights();
    volume.NAME = kVolume;
    core.m_vecRows = {
        MakeRow(Lengths(2), UnitConvCoreRow::kPlus, Lengths(1), Lengths(1), 0, Lengths(1)),
        MakeRow(volume, 0, volume, volume, 0, volume)};
    core.m_YouHua.Set(YouHuaSt::kA0, 1);
    return core;
}

// Builds the whole rule text, a RULE root with the head under RH and the settings under CORE,
// which is the shape LoadStr takes.
std::string TextOf(const UnitConvCore& core) {
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

TEST_F(UnitDlgTest, RuleTextsRoundTripAndRowsOfMissingSeriesComeBackOff) {
    ASSERT_TRUE(unitsetstore::SaveText(ConfigText({Lengths(1)})));
    UnitConvDlg dlg(L"libBrennic.so", &parent_);
    EXPECT_EQ(dlg.GetRuleGUIId(), RULE_UNIT_CONVERSION);
    EXPECT_EQ(dlg.GetRuleIcon(), ICON_UNIT_CONVERSION);
    // Reads the button's text anew at each call, so the same lambda shows it before and after
    // loading.
    auto youHua = [&] {
        return dlg.findChild<QPushButton*>(QString::number(UnitConvDlg::IDC_YOUHUA))
            ->text()
            .toStdWString();
    };
    EXPECT_EQ(youHua(), L"\u7ED3\u679C\u4F18\u5316");  // 结果优化 until a text is loaded

    ASSERT_TRUE(dlg.LoadStr(TextOf(TwoRows())));
    ASSERT_EQ(dlg.RowWindows().size(), 2u);
    UnitConvCoreRow shown;
    dlg.RowWindows()[0]->Generate(shown);
    EXPECT_TRUE(shown.V);
    EXPECT_EQ(shown.LP, UnitConvCoreRow::kPlus);
    dlg.RowWindows()[1]->Generate(shown);
    EXPECT_FALSE(shown.V);  // 体积 is not configured
    // The row is switched off but keeps its series, so saving the rule does not lose it.
    EXPECT_EQ(shown.m_GU_LL.NAME, kVolume);
    EXPECT_EQ(youHua(), L"\u6709\u4F18\u5316");  // 有优化

    const std::string saved = dlg.GenerateStr();
    serialize_utf8 root;
    ASSERT_TRUE(root.load(saved));
    ASSERT_NE(root.find_child("CORE"), nullptr);
    EXPECT_EQ(root.find_child("CORE")->get_value(), "2000");
    EXPECT_EQ(root.find_child("RH")->get_attr_int("RULE_ID"), RULE_UNIT_CONVERSION);

    // A second panel loads what the first one saved. Comparing its output with that text shows
    // that saving and loading again changes nothing, the switched-off row included.
    UnitConvDlg again(L"libBrennic.so", &parent_);
    ASSERT_TRUE(again.LoadStr(saved));
    EXPECT_EQ(Tree(again.GenerateStr()), Tree(saved));
    ASSERT_EQ(again.GetCore().m_vecRows.size(), 2u);
    EXPECT_FALSE(again.GetCore().m_vecRows[1].V);
    // Rows of a series that is not configured are switched off without a message box.
    EXPECT_TRUE(boxes_.Entries().empty());
}

// A refused text leaves the rows and the head as they were, and a later GenerateStr gives the
// settings loaded before it.
TEST_F(UnitDlgTest, ARefusedTextChangesNothing) {
    ASSERT_TRUE(unitsetstore::SaveText(ConfigText({Lengths(1)})));
    UnitConvDlg dlg(L"libBrennic.so", &parent_);
    ASSERT_TRUE(dlg.LoadStr(TextOf(TwoRows())));
    // The reference is what the panel generates after the good load, not the text loaded, since
    // loading has already switched the volume row off.
    const std::string before = Tree(dlg.GenerateStr());

    UnitConvCore renamed = TwoRows();
    // The refused texts built from these settings carry another rule name. If LoadStr took over
    // the head before it found the fault, the name would show up in the next GenerateStr.
    renamed.m_RHData.RULE_NAME = L"other";
    // Gives the renamed rule text with one change made to its tree, so each refusal has a single
    // cause.
    auto edited = [&](const std::function<void(serialize_utf8&)>& edit) {
        serialize_utf8 root;
        EXPECT_TRUE(root.load(TextOf(renamed)));
        edit(root);
        return root.generate();
    };
    UnitConvCore tooMany = renamed;
    tooMany.m_vecRows.assign(21, tooMany.m_vecRows[0]);
    // The list covers a text that is no tree, missing parts, a wrong root name, a foreign rule id
    // and 21 rows where 20 are allowed.
    const std::string texts[] = {
        "garbage",
        edited([](serialize_utf8& r) { r.remove_children("CORE"); }),
        edited([](serialize_utf8& r) { r.remove_children("RH"); }),
        edited([](serialize_utf8& r) { r.set_name("RULES"); }),
        edited([](serialize_utf8& r) { r.find_child("RH")->set_attr_int("RULE_ID", 2); }),
        edited([](serialize_utf8& r) { r.find_child("CORE")->remove_children("RS"); }),
        TextOf(tooMany),
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(dlg.LoadStr(text));
        EXPECT_EQ(dlg.RowWindows().size(), 2u);
        // Checked after every text and not just at the end, so a partly taken text is caught at
        // the one that caused it.
        EXPECT_EQ(Tree(dlg.GenerateStr()), before);
    }
    bus.ClearDiagnostics();  // the records report what they refuse
}

TEST_F(UnitDlgTest, TheTemplateMeasuresTheIndexBesideTheRow) {
    UnitConvDlg dlg(L"libBrennic.so", &parent_);
    std::vector<CellBaseTemplete*> templates;
    dlg.GetCellTempletes(templates);
    ASSERT_EQ(templates.size(), 1u);
    CellBaseTemplete& templete = *templates[0];
    EXPECT_EQ(templete.GetTempleteName(), L"UnitconvTemplete");
    // The cell refers to its template by name only, so the template has to be registered before
    // the cell is measured or drawn.
    Add2TempleteMap(&templete);

    CellResource resource;
    resource.SetTextColor(RGB(0, 0, 0));
    CellBaseData cell;
    cell.SetCellResPtr(&resource);
    cell.SetCellTmpltName(L"UnitconvTemplete");
    cell.SetIdx(7);
    // A term is the series name, a # and then [value@unit]| for each unit. The question asks for 3
    // 千米 20 米 in 米, and the answer fills in 3 × 1000 + 20 = 3020.
    const std::wstring question =
        kLen + L"#[3@" + kKm + L"]|[20@" + kM + L"]|\uFF1D" + kLen + L"#[___@" + kM + L"]|";
    const std::wstring answer =
        kLen + L"#[3@" + kKm + L"]|[20@" + kM + L"]|\uFF1D" + kLen + L"#[3020@" + kM + L"]|";
    cell.SetTimu(question);
    cell.SetDaan(answer);
    CDC dc(96);
    // Text is measured in the selected font, so this has to come before the sizes below are taken.
    dc.SelectFont(resource.GetFont());
    UnitConvCoreRow q, a;
    q.LoadFromStr(question);
    a.LoadFromStr(answer);
    const CSize qRow = GetRowSize(dc, q), aRow = GetRowSize(dc, a);
    const CSize index = dc.GetTextExtent(L"[7] ");
    // The answer has to be the wider side, or comparing how far the two drawings reach would prove
    // nothing.
    ASSERT_GT(aRow.cx, qRow.cx);
    for (int showIndex : {0, 1}) {
        SCOPED_TRACE(showIndex);
        resource.SetShowIdx(showIndex);
        // With the index off it adds nothing. With it on, the width is the index plus the row, and
        // the height is the larger of the two because they stand side by side.
        const CSize w = showIndex ? index : CSize{0, 0};
        CSize qs, as;
        templete.CalculateCellRect(&dc, &cell, qs, as);
        EXPECT_EQ(qs, (CSize{w.cx + qRow.cx, std::max(w.cy, qRow.cy)}));
        EXPECT_EQ(as, (CSize{w.cx + aRow.cx, std::max(w.cy, aRow.cy)}));
    }

    // The shown side is drawn: the answer's longer value reaches further right, and only the
    // answer's asked term, right of the left term, is in the answer colour.
    struct Ink {
        // The -1 in right and answerLeft means that no such pixel was found. leftTermRight is
        // measured from the text, not read from the image.
        int right = -1, answerLeft = -1, answerPixels = 0, leftTermRight = 0;
    };
    // Draws the cell on a white image, with 1 for the question and 0 for the answer, and then
    // scans every pixel.
    auto drawn = [&](int showQuestion) {
        resource.SetShowTimu(showQuestion);
        QImage image(600, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        Ink ink;
        {
            // The inner scope ends this painter before the image is read below.
            CDC paint(&image);
            cell.CalculateCellRect(&paint);
            const CSize size = cell.GetCellSize();
            cell.DrawOneCell(&paint, {0, 0, size.cx, size.cy});
            paint.SelectFont(resource.GetFont());
            // The loop above ended with the index switched on, so the drawn row starts after "[7]
            // " and the left term ends at the index width plus its own.
            ink.leftTermRight = paint.GetTextExtent(L"[7] ").cx + GetGroupSize(paint, a.m_GU_LL).cx;
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c != QColor(Qt::white))
                    ink.right = std::max(ink.right, x);
                // Black text and its grey edges have equal red and green, a difference of 0. Full
                // red gives 255, and a red edge half blended with white still gives about 128, so
                // 80 separates the two.
                if (c.red() - c.green() > 80) {
                    ++ink.answerPixels;
                    if (ink.answerLeft < 0 || x < ink.answerLeft)
                        ink.answerLeft = x;
                }
            }
        }
        return ink;
    };
    // The pixel test recognises red only, so the answer colour is confirmed before its counts are
    // used.
    ASSERT_EQ(resource.GetAnswerTextColor(), RGB(255, 0, 0));
    const Ink questionInk = drawn(1), answerInk = drawn(0);
    EXPECT_GT(answerInk.right, questionInk.right);
    EXPECT_GT(questionInk.right, 0);
    // The question shows blanks in place of the asked value, and nothing in it may be in the
    // answer colour.
    EXPECT_EQ(questionInk.answerPixels, 0);
    EXPECT_GT(answerInk.answerPixels, 0);
    // The leftmost red pixel lies beyond the left term, so the given quantity is not coloured as
    // part of the answer.
    EXPECT_GT(answerInk.answerLeft, answerInk.leftTermRight);
}

}  // namespace
