// The section combiner's panel and its sheet templates, offscreen: the templates' sizes, hit
// areas, count clamp and spin; an instance cell's record (check flag stored anew, buttons that
// wait for a checked instance, clone); picking instances into sections and the 12 instances a
// section holds; rule texts in and out, and a refused text that changes nothing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <mutex>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusSend.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/CellPage.h"
#include "page/model/PageData.h"
#include "page/widgets/PageCtrl.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rules/harvo/panel/PGDlg.h"
#include "rules/harvo/panel/RuleTemplete.h"
#include "rules/harvo/panel/RuleTitleTemplete.h"
#include "rules/harvo/tests/SheetTestSupport.h"
#include "testsupport/FakeLocalData.h"
#include "testsupport/FakeTivolk.h"

namespace {

// Records what is sent to the host with its word and the notices, and delivers dispatches.
class PanelBus final : public FakeTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sent.push_back({id, wparam});
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*BusWParam<MSG_NOTICE_TEXT>(wparam));
        return FakeTivolk::SendViaHost(id, wparam, lparam);
    }
    std::vector<std::pair<unsigned, uintptr_t>> sent;
    std::vector<std::wstring> notices;

private:
    std::mutex mutex_;
};

struct BusScope {
    BusScope() {
        SetTivolkPtr(&bus);
        shell.SubscribeOn(bus);
    }
    ~BusScope() { SetTivolkPtr(nullptr); }
    PanelBus bus;
    FakeLocalData shell;
};

class SheetPanelTest : public ::testing::Test, protected BusScope {
protected:
    // A section of a single instance in the panel's page, built as a pick builds it.
    CellDataOneSet* AddSection(PGDlg& dlg, const std::wstring& name,
                               const std::vector<std::string>& keys) {
        CellDataOneSet block;
        RuleTemplete::MakeSection(block, name, keys);
        dlg.GetPageCtrl()->AddNewSubjects(&block, nullptr);
        auto& blocks = dlg.GetPageCtrl()->GetPageData().GetAllSet().GetDataBlocks();
        return blocks.empty() ? nullptr : blocks.back();
    }
    static std::vector<std::wstring> Answers(CellDataOneSet* block) {
        std::vector<std::wstring> answers;
        for (int i = 0; i < block->GetDataSize_OS(); ++i)
            answers.push_back(block->GetCell_OS(i)->GetDaan(0));
        return answers;
    }
    static std::string Tree(const std::string& text) {
        serialize_utf8 node;
        EXPECT_TRUE(node.load(text));
        return node.generate();
    }

    StoreScope stores;
    QWidget parent;
    plat::MessageBoxRecorder boxes;
};

// The instance cell: 288 x 64 with its areas at the stated offsets from the cell rectangle.
TEST_F(SheetPanelTest, InstanceCellSizeAndAreas) {
    RuleTemplete templete;
    CellBaseData cell;
    CSize question, answer;
    templete.CalculateCellRect(nullptr, &cell, question, answer);
    EXPECT_EQ(question, (CSize{288, 64}));
    EXPECT_EQ(answer, (CSize{288, 64}));

    const CRect c{10, 20, 298, 84};
    using A = RuleTemplete::Area;
    const struct {
        A area;
        CRect rect;
    } areas[] = {
        {A::kCheck, {14, 24, 32, 42}},   {A::kIcon, {36, 24, 56, 44}},
        {A::kName, {60, 24, 260, 48}},   {A::kDelete, {244, 52, 294, 80}},
        {A::kClone, {190, 52, 240, 80}}, {A::kEdit, {136, 52, 186, 80}},
        {A::kTiType, {14, 52, 132, 80}},
    };
    for (const auto& a : areas) {
        SCOPED_TRACE(a.area);
        EXPECT_EQ(RuleTemplete::AreaRect(a.area, c), a.rect);
        EXPECT_EQ(RuleTemplete::AreaAt(c, {a.rect.left, a.rect.top}), a.area);
        EXPECT_EQ(RuleTemplete::AreaAt(c, {a.rect.right, a.rect.bottom}), a.area);
    }
    EXPECT_EQ(RuleTemplete::AreaAt(c, {12, 22}), A::kNone);
    EXPECT_EQ(RuleTemplete::AreaAt(c, {270, 30}), A::kNone) << "the right margin";
    EXPECT_EQ(RuleTemplete::AreaAt(c, {134, 60}), A::kNone) << "between type and edit";
}

// The title cell: 426 plus the scroll-bar width by 32; the spin button ends 34 pixels before
// the right edge; counts typed in or stepped stay within 1..200.
TEST_F(SheetPanelTest, TitleCellSizeAreasClampAndSpin) {
    const int spin = RuleTitleTemplete::SpinWidth();
    ASSERT_GT(spin, 0);
    EXPECT_EQ(RuleTitleTemplete::CellSize(), (CSize{426 + spin, 32}));
    const CRect c{0, 0, 426 + spin, 32};
    using A = RuleTitleTemplete::Area;
    EXPECT_EQ(RuleTitleTemplete::AreaRect(A::kTitle, c), (CRect{4, 4, 204, 28}));
    EXPECT_EQ(RuleTitleTemplete::AreaRect(A::kLabel, c), (CRect{208, 4, 348, 28}));
    EXPECT_EQ(RuleTitleTemplete::AreaRect(A::kCount, c), (CRect{352, 4, 392, 28}));
    EXPECT_EQ(RuleTitleTemplete::AreaRect(A::kSpin, c), (CRect{392 + 0, 4, 392 + spin, 28}));
    EXPECT_EQ(RuleTitleTemplete::AreaAt(c, {100, 10}), A::kTitle);
    EXPECT_EQ(RuleTitleTemplete::AreaAt(c, {360, 10}), A::kCount);
    EXPECT_EQ(RuleTitleTemplete::AreaAt(c, {100, 30}), A::kNone);

    const struct {
        const wchar_t* typed;
        const wchar_t* stored;
    } typed[] = {{L"0", L"1"},   {L"500", L"200"}, {L"12", L"12"}, {L"-3", L"1"},
                 {L"abc", L"1"}, {L"200", L"200"}, {L"7x", L"7"}};
    RuleTitleTemplete templete;
    CellBaseData title;
    title.SetText(L"Sums", L"12");
    for (const auto& t : typed) {
        templete.SetEditString(&title, t.typed, RuleTitleTemplete::kCount);
        EXPECT_EQ(templete.GetEditString(&title, RuleTitleTemplete::kCount), t.stored) << t.typed;
    }
    templete.SetEditString(&title, L"Rest", RuleTitleTemplete::kTitle);
    EXPECT_EQ(templete.GetEditString(&title, RuleTitleTemplete::kTitle), L"Rest");
    EXPECT_EQ(templete.GetEditString(&title, 2), L"ERR");

    // The spin button, clicked on its halves, never leaves 1..200.
    const CRect spinRect = RuleTitleTemplete::AreaRect(A::kSpin, c);
    const CPoint up{spinRect.left + 1, spinRect.top + 1};
    const CPoint down{spinRect.left + 1, spinRect.bottom - 1};
    const struct {
        const wchar_t* from;
        CPoint point;
        const wchar_t* to;
    } clicks[] = {{L"12", up, L"13"},
                  {L"12", down, L"11"},
                  {L"200", up, L"200"},
                  {L"1", down, L"1"},
                  {L"12", {100, 10}, L"12"}};
    for (const auto& click : clicks) {
        title.SetDaan(click.from);
        CRect rect = c;
        CPoint point = click.point;
        templete.OnLButtonUp(&title, &rect, &point);
        EXPECT_EQ(title.GetDaan(0), click.to) << click.from;
    }
}

// An instance cell's record: loaded from the store by its key; unchecking stores it anew with
// "V" "N" and the key follows; checking again comes back to the first key. While unchecked,
// the problem-type and edit buttons open nothing.
TEST_F(SheetPanelTest, InstanceCellStoresItsRecordAndWaitsForACheck) {
    PGDlg dlg(L"libHarvo.so", &parent);
    const std::string key = StoreInstance(1, L"sums");
    CellDataOneSet* block = AddSection(dlg, L"Sums", {key});
    ASSERT_NE(block, nullptr);
    CellBaseData* cell = block->GetCell_OS(0);
    RHData* record = RuleTemplete::Record(cell);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->RULE_NAME, L"sums");

    RuleTemplete& templete = *static_cast<RuleTemplete*>(cell->GetTemplete());
    const CRect c{0, 0, 288, 64};
    auto click = [&](RuleTemplete::Area area) {
        CRect rect = c;
        CPoint point = RuleTemplete::AreaRect(area, c).CenterPoint();
        templete.OnLButtonUp(cell, &rect, &point);
    };
    plat::ModalRunnerStub dialogs([](QDialog&) { return plat::IDCANCEL; });
    click(RuleTemplete::kCheck);
    EXPECT_FALSE(record->V);
    const std::string unchecked = WideToUtf8(cell->GetDaan(0));
    EXPECT_NE(unchecked, key);
    RHData stored;
    ASSERT_TRUE(ReadStoredHead(unchecked, stored));
    EXPECT_FALSE(stored.V);
    click(RuleTemplete::kTiType);
    click(RuleTemplete::kEdit);
    EXPECT_EQ(dialogs.Runs(), 0);
    CRect nameRect = c;
    EXPECT_EQ(templete.GetEditArea(cell, &nameRect, nullptr), -1) << "no editing unchecked";

    click(RuleTemplete::kCheck);
    EXPECT_EQ(WideToUtf8(cell->GetDaan(0)), key);
    click(RuleTemplete::kTiType);
    EXPECT_EQ(dialogs.Runs(), 1);
    nameRect = c;
    EXPECT_EQ(templete.GetEditArea(cell, &nameRect, nullptr), 0);
    EXPECT_EQ(nameRect, RuleTemplete::AreaRect(RuleTemplete::kName, c));

    // Renaming stores the record under a new key.
    templete.SetEditString(cell, L"renamed", 0);
    ASSERT_TRUE(ReadStoredHead(WideToUtf8(cell->GetDaan(0)), stored));
    EXPECT_EQ(stored.RULE_NAME, L"renamed");

    // A key the store does not hold shows an empty record.
    CellDataOneSet* unknown = AddSection(dlg, L"U", {"00000000000000000000000000000000"});
    RHData* empty = RuleTemplete::Record(unknown->GetCell_OS(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->RULE_NAME.empty());
    EXPECT_EQ(empty->RULE_ID, 0);
}

// Clone adds a section of this instance ("12" problems) through the page of the call.
TEST_F(SheetPanelTest, CloneAddsASectionOfTheInstance) {
    PGDlg dlg(L"libHarvo.so", &parent);
    const std::string key = StoreInstance(1, L"sums");
    CellDataOneSet* block = AddSection(dlg, L"Sums", {key});
    CellBaseData* cell = block->GetCell_OS(0);
    PageData& page = dlg.GetPageCtrl()->GetPageData();
    page.SetActiveBlock(nullptr, false);
    {
        CellPageScope scope(&page);
        const CRect c{0, 0, 288, 64};
        CRect rect = c;
        CPoint point = RuleTemplete::AreaRect(RuleTemplete::kClone, c).CenterPoint();
        cell->GetTemplete()->OnLButtonUp(cell, &rect, &point);
    }
    const auto& blocks = page.GetAllSet().GetDataBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    CellBaseData* title = blocks[1]->GetTitleData_OS();
    EXPECT_EQ(title->GetCellTmpltName(), L"RuleTitleTemplete");
    EXPECT_EQ(title->GetTimu(0), L"sums");
    EXPECT_EQ(title->GetDaan(0), L"12");
    EXPECT_EQ(Answers(blocks[1]), (std::vector<std::wstring>{Utf8ToWide(key)}));
}

// Picking: one pick at a time; a group instance becomes a section of its rows, another
// instance a section of itself, a sheet of sections or a missing key nothing; every answer
// ends the pick, and an answer without a pick is ignored.
TEST_F(SheetPanelTest, PickedInstancesBecomeSections) {
    PGDlg dlg(L"libHarvo.so", &parent);
    auto* face = dlg.GetAddButton()->findChild<QPushButton*>();
    ASSERT_NE(face, nullptr);
    const std::vector<std::string> rows = {StoreInstance(1, L"r1"), StoreInstance(2, L"r2"),
                                           StoreInstance(3, L"r3"), StoreInstance(1, L"r4")};
    PGSection group;
    for (const std::string& row : rows) {
        ASSERT_TRUE(ReadStoredHead(row, group.rows.emplace_back()));
    }
    serialize_utf8 groupCore("CORE");
    group.WriteGroupCore(&groupCore);
    const std::string groupKey = StoreInstance(1000, L"group", SaveNodeToMap(&groupCore));
    const std::string sheetKey = StoreInstance(1500, L"sheet");
    const std::string plain = StoreInstance(2, L"plain");

    int picks = 0;
    auto pickSends = [&] {
        int n = 0;
        for (const auto& [id, word] : bus.sent)
            n += id == MSG_PICK_RULE_INSTANCE && word == MSG_PG_ADD_INSTANCE;
        return n;
    };
    const struct {
        bool byMenu;
        std::string key;
        std::vector<std::string> cells;  // empty: no section added
        std::wstring name;
    } answers[] = {
        {false, groupKey, rows, L"group"},
        {true, sheetKey, {}, L""},
        {false, "00000000000000000000000000000000", {}, L""},
        {true, plain, {plain}, L"plain"},
    };
    auto& blocks = dlg.GetPageCtrl()->GetPageData().GetAllSet().GetDataBlocks();
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.key);
        dlg.GetPageCtrl()->GetPageData().SetActiveBlock(nullptr, false);
        answer.byMenu ? dlg.OnAddSection() : dlg.OnAddInstance();
        EXPECT_EQ(pickSends(), ++picks);
        EXPECT_EQ(dlg.GetPickMode(),
                  answer.byMenu ? PGDlg::kPickToNewSection : PGDlg::kPickByButton);
        dlg.OnAddInstance();
        EXPECT_EQ(pickSends(), picks) << "a pick is under way";
        dlg.UpdateUIByFrame();
        EXPECT_FALSE(dlg.GetAddButton()->isEnabled());
        EXPECT_EQ(face->text().toStdWString(), L"\u4ECE\u5DE6\u4FA7\u5B9E\u4F8B\u4E2D\u9009\u53D6");

        const size_t before = blocks.size();
        BusDispatch<MSG_PG_ADD_INSTANCE>(&bus, answer.key.c_str());
        EXPECT_EQ(dlg.GetPickMode(), PGDlg::kNoPick);
        dlg.UpdateUIByFrame();
        EXPECT_TRUE(dlg.GetAddButton()->isEnabled());
        EXPECT_EQ(face->text().toStdWString(), L"\u589E\u52A0\u89C4\u5219\u5B9E\u4F8B");
        if (answer.cells.empty()) {
            EXPECT_EQ(blocks.size(), before);
            continue;
        }
        ASSERT_EQ(blocks.size(), before + 1);
        CellDataOneSet* added = blocks.back();
        EXPECT_EQ(added->GetTitleData_OS()->GetTimu(0), answer.name);
        EXPECT_EQ(added->GetTitleData_OS()->GetDaan(0), L"12");
        std::vector<std::wstring> expected;
        for (const std::string& key : answer.cells)
            expected.push_back(Utf8ToWide(key));
        EXPECT_EQ(Answers(added), expected);
    }
    const size_t before = blocks.size();
    BusDispatch<MSG_PG_ADD_INSTANCE>(&bus, plain.c_str());
    EXPECT_EQ(blocks.size(), before) << "no pick under way";
}

// A section runs as a group of at most 12 instances: a pick or a clone that would take the
// section its instances land in (the active section, else a new one) past 12 is refused
// whole, with a notice naming that section.
TEST_F(SheetPanelTest, ASectionTakesNoMoreThanTwelveInstances) {
    const std::string plain = StoreInstance(1, L"plain");
    RHData row;
    ASSERT_TRUE(ReadStoredHead(plain, row));
    auto groupOf = [&](size_t rows) {
        PGSection group;
        group.rows.assign(rows, row);
        serialize_utf8 core("CORE");
        group.WriteGroupCore(&core);
        return StoreInstance(1000, L"group", SaveNodeToMap(&core));
    };
    const struct {
        int held;       // instances of the active section; -1: no active section
        size_t adding;  // 1 a plain instance, more a group's rows; 0 a clone
        bool added;
    } cases[] = {
        {11, 1, true},  {12, 1, false},  {8, 4, true},  {9, 4, false},
        {-1, 12, true}, {-1, 13, false}, {11, 0, true}, {12, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " + " << c.adding);
        PGDlg dlg(L"libHarvo.so", &parent);
        PageData& page = dlg.GetPageCtrl()->GetPageData();
        const auto& blocks = page.GetAllSet().GetDataBlocks();
        CellDataOneSet* active =
            c.held > 0 ? AddSection(dlg, L"Full", std::vector<std::string>(c.held, plain))
                       : nullptr;
        page.SetActiveBlock(active, false);
        const size_t before = blocks.size();
        bus.notices.clear();
        if (c.adding == 0) {
            CellBaseData* cell = active->GetCell_OS(0);
            CellPageScope scope(&page);
            const CRect cellRect{0, 0, 288, 64};
            CRect rect = cellRect;
            CPoint point = RuleTemplete::AreaRect(RuleTemplete::kClone, cellRect).CenterPoint();
            cell->GetTemplete()->OnLButtonUp(cell, &rect, &point);
        } else {
            const std::string key = c.adding == 1 ? plain : groupOf(c.adding);
            dlg.OnAddInstance();
            BusDispatch<MSG_PG_ADD_INSTANCE>(&bus, key.c_str());
        }
        const size_t adding = std::max<size_t>(c.adding, 1);
        if (active) {
            EXPECT_EQ(blocks.size(), before);
            EXPECT_EQ(static_cast<size_t>(active->GetDataSize_OS()),
                      static_cast<size_t>(c.held) + (c.added ? adding : 0));
        } else {
            EXPECT_EQ(blocks.size(), before + (c.added ? 1 : 0));
        }
        const std::wstring name = active ? L"Full" : L"group";
        EXPECT_EQ(bus.notices, c.added ? std::vector<std::wstring>{}
                                       : std::vector<std::wstring>{TooManyInstancesNotice(name)});
    }
}

// The panel names no cell templates of its own and makes sheets only anew. A sheet loads into
// the panel's page and comes back out; a refused text (another rule's head, another core, a
// core without the page, a section of 13 instances, which the user is told) leaves the
// settings, and the next text saved still carries the loaded head.
TEST_F(SheetPanelTest, RuleTextsRoundTripAndARefusedTextChangesNothing) {
    PGDlg dlg(L"libHarvo.so", &parent);
    EXPECT_EQ(dlg.GetRuleGUIId(), RULE_SECTION_COMBINER);
    EXPECT_EQ(dlg.GetRuleIcon(), ICON_SECTION_COMBINER);
    std::vector<CellBaseTemplete*> templates;
    dlg.GetCellTempletes(templates);
    EXPECT_TRUE(templates.empty()) << "its templates live in its own page";
    // A sheet of sections is made anew ("生成题目"), never added to a sheet ("增加题目").
    EXPECT_EQ(dlg.CanRuleNew(), 1);
    EXPECT_EQ(dlg.CanRuleAdd(), 0);
    const std::string a = StoreInstance(1, L"a"), b = StoreInstance(2, L"b");
    ASSERT_TRUE(dlg.LoadStr(SheetText({{L"Sums", L"12", {a, b}}, {L"Rest", L"5", {b}}}, L"kept")));
    ASSERT_EQ(dlg.GetCore().m_vecSections.size(), 2u);
    const std::string saved = dlg.GenerateStr();
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(saved));
    serialize_utf8* core = rule.find_child("CORE");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->get_value(), "3060");
    EXPECT_EQ(core->find_child("SUBJECT")->generate(), Tree(dlg.GetPageCtrl()->Generate_str()));
    RHData head;
    ASSERT_TRUE(LoadRuleHead(saved, head));
    EXPECT_EQ(head.RULE_ID, 1500);
    EXPECT_EQ(head.RULE_NAME, L"kept");

    PGDlg other(L"libHarvo.so", &parent);
    ASSERT_TRUE(other.LoadStr(saved));
    EXPECT_EQ(Tree(other.GenerateStr()), Tree(saved));

    serialize_utf8 wrongCore, noPage;
    ASSERT_TRUE(wrongCore.load(SheetText({{L"x", L"1", {}}}, L"intruder")));
    wrongCore.find_child("CORE")->set_attr("CORE", "3030");
    ASSERT_TRUE(noPage.load(SheetText({{L"x", L"1", {}}}, L"intruder")));
    noPage.find_child("CORE")->remove_children("SUBJECT");
    serialize_utf8 otherRule;
    ASSERT_TRUE(otherRule.load(SheetText({{L"x", L"1", {}}}, L"intruder")));
    otherRule.find_child("RH")->set_attr("RULE_ID", "1000");
    const std::string overFull = SheetText({{L"x", L"1", std::vector<std::string>(13, a)}});
    serialize_utf8 brokenHead;  // the level a fraction with denominator 0
    ASSERT_TRUE(brokenHead.load(SheetText({{L"x", L"1", {}}}, L"intruder")));
    brokenHead.find_child("RH")->find_child("TT")->find_child("DL")->set_attr("FM", "0");
    for (const std::string& bad :
         {std::string("not a rule"), wrongCore.generate(), noPage.generate(), otherRule.generate(),
          overFull, brokenHead.generate()}) {
        EXPECT_FALSE(dlg.LoadStr(bad));
        EXPECT_EQ(dlg.GetCore().m_RHData.RULE_NAME, L"kept");
        EXPECT_EQ(dlg.GetCore().m_vecSections.size(), 2u);
        EXPECT_EQ(Tree(dlg.GenerateStr()), Tree(saved));
    }
    EXPECT_EQ(bus.notices, std::vector<std::wstring>{TooManyInstancesNotice(L"x")});
}

}  // namespace
