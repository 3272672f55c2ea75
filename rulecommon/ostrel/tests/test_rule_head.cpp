/*
 * Runs a CRuleHead, the panel shown above a rule's own dialog, against fake rules and checks what
 * it forwards, displays and generates. Start creates the head and gives it the rules map;
 * LoadRuleStr then picks the shown rule by the id in the text, and later questions, edits and
 * GenerateStr work on that rule. The fakes write to one shared log, so the order of calls across
 * rules can be compared. Stores and the icon strip are reached through global pointers, which some
 * tests read or set directly.
 */
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <set>

#include "RuleHeadFixture.h"
#include "foundation/records/RuleText.h"
#include "platform/crindle/CatalogTplg.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/db_map.h"
#include "testsupport/FakeStores.h"
#include "testsupport/RecordingTivolk.h"

namespace {

// A head without rule family (its error box is recorded) and rules of the test program's own.
class RuleHeadTest : public RuleHeadFixture {
protected:
    void SetUp() override {
        RuleHeadFixture::SetUp();
        // One log for all three fakes keeps the order of calls between rules, which separate logs
        // would lose.
        integer_.calls = formula_.calls = combiner_.calls = &calls_;
    }

    // Creates the head and gives it the rules map.
    void Start() {
        // The window comes first, then the map. Clearing the log last means a test compares only
        // the calls it causes itself.
        head_.Create();
        head_.InitRulesMapHelper(&rules_);
        calls_.clear();
    }

    // Declared before the rules because they take its address. Members are destroyed in reverse
    // order, so the rules go while the head still exists.
    CRuleHead head_{nullptr};
    // The rectangle is the size the rule asks for: 300 by 200 here, while the formula rule's width
    // of 2000 exceeds the head's own. The geometry test relies on both.
    FakeRule integer_{RULE_INTEGER, ICON_INTEGER, &head_, CRect{0, 0, 300, 200}};
    FakeRule formula_{RULE_FORMULA, ICON_FORMULA, &head_, CRect{0, 0, 2000, 50}};
    FakeRule combiner_{RULE_SECTION_COMBINER, ICON_SECTION_COMBINER, &head_};
    // Listed out of id order and with a null entry on purpose: hand-outs have to follow ascending
    // ids (1, 60, 1500) and pass over the null.
    RulesMap rules_{{RULE_SECTION_COMBINER, &combiner_},
                    {RULE_FORMULA, &formula_},
                    {RULE_SUDOKU, nullptr},
                    {RULE_INTEGER, &integer_}};
    std::vector<std::string> calls_;
};

TEST_F(RuleHeadTest, HandsTheStoresToEveryRuleInKeyOrder) {
    FakeMapStore map;
    FakeSampleStore samples;
    QImage strip(40, 20, QImage::Format_ARGB32);
    head_.Create();
    head_.InitMapHelper(&map);  // no rules map yet: only the head's own module
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(g_pDbMap.load(), &map);

    head_.InitRulesMapHelper(&rules_);
    EXPECT_EQ(head_.RulesMapPtr(), &rules_);
    head_.InitMapHelper(&map);
    head_.InitSampleHelper(&samples);
    head_.InitBMPHelper(&strip);
    head_.InitMapHelper(nullptr);  // passed on as it is; the module keeps its store
    // Four hand-outs to three rules make twelve entries. The last three show that a null store
    // still reaches the rules.
    EXPECT_EQ(calls_, (std::vector<std::string>{
                          "InitMapHelper 1", "InitMapHelper 60", "InitMapHelper 1500",
                          "InitSampleHelper 1", "InitSampleHelper 60", "InitSampleHelper 1500",
                          "InitBMPHelper 1", "InitBMPHelper 60", "InitBMPHelper 1500",
                          "InitMapHelper 1", "InitMapHelper 60", "InitMapHelper 1500"}));
    EXPECT_EQ(g_pDbMap.load(), &map);
    EXPECT_EQ(g_pDbSample.load(), &samples);
    EXPECT_EQ(g_pIconStrip.load(), &strip);
}

TEST_F(RuleHeadTest, QuestionsGoToTheShownRule) {
    Start();
    std::set<std::string> keys;
    // One sum covers four answers: with no shown rule each is 0, and the fakes' positive answers
    // could not cancel out.
    EXPECT_EQ(head_.CanRuleAdd() + head_.CanRuleNew() + head_.CanRuleSave() + head_.CanRuleStop(),
              0);
    EXPECT_EQ(head_.GetRuleGUIId(), RULE_NONE);
    EXPECT_EQ(head_.GetRuleIcon(), ICON_NONE);
    head_.TouchKey("K", keys);
    head_.UpdateUIByFrame();
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(calls_.empty());

    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_FORMULA, L"F"), L""));
    // The four answers differ (11 to 14), so a question forwarded to the wrong method would be
    // noticed.
    EXPECT_EQ(head_.CanRuleAdd(), 11);
    EXPECT_EQ(head_.CanRuleNew(), 12);
    EXPECT_EQ(head_.CanRuleSave(), 13);
    EXPECT_EQ(head_.CanRuleStop(), 14);
    EXPECT_EQ(head_.GetRuleGUIId(), RULE_FORMULA);
    EXPECT_EQ(head_.GetRuleIcon(), ICON_FORMULA);
    head_.TouchKey("K", keys);
    head_.UpdateUIByFrame();
    head_.UpdateByRunning(3);
    EXPECT_EQ(keys, std::set<std::string>{"K"});
    // Only id 60 appears, so the rules that are not shown were not called; the 3 is the argument
    // passed through.
    EXPECT_EQ(calls_, (std::vector<std::string>{"UpdateUIByFrame 60", "UpdateByRunning 3 60"}));

    // The head answers these itself even while a rule is shown: it takes no text through LoadStr
    // and has neither a record nor an engine of its own.
    EXPECT_FALSE(head_.LoadStr(FakeRuleText(RULE_FORMULA, L"F")));
    EXPECT_EQ(head_.GetRHDataPtr(), nullptr);
    EXPECT_EQ(head_.CreateEngine(nullptr), nullptr);
    EXPECT_EQ(head_.GetDlgEx(), &head_);
}

// ParseFolderFromName cuts one leading bracketed group off its argument and returns it, or returns
// an empty string and leaves the argument alone. An empty pair of brackets counts as a group; an
// unclosed bracket, or one after a space or other text, does not.
TEST_F(RuleHeadTest, FoldersAreTheLeadingGroupsOfTheTitle) {
    struct Case {
        std::wstring title, first, second, rest;
    };
    const std::vector<Case> cases = {
        {kGrade1 + kTerm1 + L"Sums", kGrade1, kTerm1, L"Sums"},
        {kGrade1 + L"Sums", kGrade1, L"", L"Sums"},
        {L"[]Sums", L"[]", L"", L"Sums"},
        {L"[2 Sums", L"", L"", L"[2 Sums"},
        {L"Sums[2]", L"", L"", L"Sums[2]"},
        {L" [2]Sums", L"", L"", L" [2]Sums"},
        {L"[2]", L"[2]", L"", L""},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        // A copy, because each call shortens the string. The second call goes on where the first
        // stopped: grade, then term, then "Sums" is left.
        std::wstring title = c.title;
        EXPECT_EQ(CRuleHead::ParseFolderFromName(title), c.first);
        EXPECT_EQ(CRuleHead::ParseFolderFromName(title), c.second);
        EXPECT_EQ(title, c.rest);
    }
}

TEST_F(RuleHeadTest, RuleTextsSwitchTheShownRuleAndFillTheLists) {
    CatalogTplg catalog{{{kGrade1, {{kTerm1}, {kTerm2}}}, {kGrade2, {{kTerm1}}}}};
    Start();
    head_.SetComboBox(&catalog);
    auto* grade = Control<AutoWidthComboBox>(head_, IDC_RH_GRADE);
    auto* classes = Control<AutoWidthComboBox>(head_, IDC_RH_CLASS);
    auto* title = Control<QLineEdit>(head_, IDC_RH_TITLE);
    auto* count = Control<QSpinBox>(head_, IDC_RH_COUNT);
    // Before a rule text is loaded the title box holds this loading placeholder.
    EXPECT_EQ(title->text(), Text(L"\u52A0\u8F7D\u4E2D..."));  // 加载中...

    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, kGrade2 + kTerm1 + L"Sums"), L""));
    EXPECT_EQ(head_.GetRuleName(), kGrade2 + kTerm1 + L"Sums");
    EXPECT_EQ(grade->count(), 3);  // the grades and an empty item
    EXPECT_EQ(grade->currentText(), Text(kGrade2));
    // The second grade's single term plus the empty item.
    EXPECT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->currentText(), Text(kTerm1));
    EXPECT_EQ(title->text(), QStringLiteral("Sums"));
    EXPECT_TRUE(count->isEnabled());
    EXPECT_TRUE(integer_.isHidden());  // the head starts collapsed

    // The name given wins over the record's; a grade that does not exist selects nothing.
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_FORMULA, L"Other"), L"[9]" + kTerm1 + L"F"));
    EXPECT_EQ(head_.GetRuleGUIId(), RULE_FORMULA);
    EXPECT_EQ(grade->currentIndex(), -1);
    // With no grade selected only the empty item remains, and the term in the name finds no match.
    EXPECT_EQ(classes->count(), 1);
    EXPECT_EQ(title->text(), QStringLiteral("F"));

    // Choosing another grade keeps the class when the grade has it.
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, kGrade2 + kTerm1 + L"Sums"), L""));
    grade->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to emit it.
    emit grade->activated(0);
    // The first grade's two terms and the empty item.
    EXPECT_EQ(classes->count(), 3);
    EXPECT_EQ(classes->currentText(), Text(kTerm1));

    // The section combiner's count is not edited here.
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_SECTION_COMBINER, L"C"), L""));
    EXPECT_FALSE(count->isEnabled());

    // Texts that name no rule, or that the rule refuses.
    EXPECT_FALSE(head_.LoadRuleStr(FakeRuleText(RULE_SUDOKU, L"S"), L""));
    EXPECT_FALSE(head_.LoadRuleStr(FakeRuleText(RULE_COMPARE, L"S"), L""));
    EXPECT_FALSE(head_.LoadRuleStr("", L""));
    // The id inside is still one the map holds, so the refusal below comes from the altered text
    // and not from the rule lookup.
    std::string renamed = FakeRuleText(RULE_INTEGER, L"S");
    renamed.replace(renamed.find("RULE"), 4, "RULEX");
    EXPECT_FALSE(head_.LoadRuleStr(renamed, L""));
    // The four refused texts left the shown rule as it was.
    EXPECT_EQ(head_.GetRuleGUIId(), RULE_SECTION_COMBINER);
    // This id names a usable rule, so the head switches to it before the rule gets to refuse. A
    // failed load can therefore leave a new shown rule under the old title.
    EXPECT_FALSE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, L"S", "refuse"), L""));
    EXPECT_EQ(head_.GetRuleGUIId(), RULE_INTEGER);  // the switch stays
    EXPECT_EQ(title->text(), QStringLiteral("C"));  // the rest did not happen

    // Without catalogue, or with one without grades, both lists stay empty.
    for (CatalogTplg* none : {static_cast<CatalogTplg*>(nullptr), new CatalogTplg}) {
        head_.SetComboBox(none);
        ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, kGrade1 + L"Sums"), L""));
        // Counts cannot be negative, so a sum of 0 means that both lists are empty, without even
        // the empty item.
        EXPECT_EQ(grade->count() + classes->count(), 0);
        // The grade group is still cut from the title although no list can show it.
        EXPECT_EQ(title->text(), QStringLiteral("Sums"));
        delete none;
    }
}

// Choosing a grade refills the lists and the controls: a title and a count typed before stay,
// and the rule text carries them.
TEST_F(RuleHeadTest, TypedTitleAndCountStayWhenAGradeIsChosen) {
    CatalogTplg catalog{{{kGrade1, {{kTerm1}, {kTerm2}}}, {kGrade2, {{kTerm1}}}}};
    FakeMapStore map;
    Start();
    head_.SetComboBox(&catalog);
    // GenerateStr below needs a map store for the rule's core.
    head_.InitMapHelper(&map);
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, kGrade1 + kTerm2 + L"Sums"), L""));
    auto* grade = Control<AutoWidthComboBox>(head_, IDC_RH_GRADE);
    auto* classes = Control<AutoWidthComboBox>(head_, IDC_RH_CLASS);
    auto* title = Control<QLineEdit>(head_, IDC_RH_TITLE);
    auto* count = Control<QSpinBox>(head_, IDC_RH_COUNT);
    title->setText(QStringLiteral("Typed"));
    // The spin box's editor is a child line edit; writing to it imitates typing, which setValue
    // would bypass.
    auto* countText = count->findChild<QLineEdit*>();
    ASSERT_NE(countText, nullptr);
    countText->setText(QStringLiteral("20"));  // typed, not yet read

    grade->setCurrentIndex(1);
    emit grade->activated(1);
    EXPECT_EQ(title->text(), QStringLiteral("Typed"));
    EXPECT_EQ(count->value(), 20);
    EXPECT_EQ(classes->currentText(), QString());  // the second grade has no second term
    // Item 0 is the second grade's only term, so the name written below is grade, term and typed
    // title joined.
    classes->setCurrentIndex(0);
    RHData written;
    ASSERT_TRUE(LoadRuleHead(head_.GenerateStr(), written));
    EXPECT_EQ(written.RULE_NAME, kGrade2 + kTerm1 + L"Typed");
    EXPECT_EQ(written.wanted.load(), 20);
}

TEST_F(RuleHeadTest, DifficultyAndProblemTypeFollowTheRecord) {
    Start();
    RHData head;
    head.RULE_ID = RULE_INTEGER;
    head.TT.TX = 1;
    // This value becomes the slider's maximum and the next one its position, so 5 and 2 must come
    // back below.
    head.TT.DL.m_level.m_FengMu = 5;
    head.TT.DL.m_level.m_FengZi = 2;
    // Built by hand because the record needs its own difficulty values: a RULE root with the head
    // record first and a CORE node, empty here, after it.
    serialize_utf8 root("RULE");
    head.Generate(root.add_child("RH"));
    root.add_child("CORE");
    ASSERT_TRUE(head_.LoadRuleStr(root.generate(false), L"T"));
    auto* slider = Control<QSlider>(head_, IDC_RH_DIFFICULTY);
    auto* type = Control<QPushButton>(head_, IDC_RH_TITYPE);
    EXPECT_EQ(slider->maximum(), 5);
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(type->text(), Text(integer_.GetRHDataPtr()->TT.GetText()));
    const QString before = type->text();

    // QSlider also signals a change made in code, so this runs the same path as a drag: the value
    // goes into the shown rule's record and the button's text is made anew.
    slider->setValue(4);  // as the user moves it
    EXPECT_EQ(integer_.GetRHDataPtr()->TT.DL.m_level.m_FengZi, 4);
    EXPECT_EQ(type->text(), Text(integer_.GetRHDataPtr()->TT.GetText()));
    // Shows that the text depends on the level; without this, a button that was never refreshed
    // could pass the check above.
    EXPECT_NE(type->text(), before);
}

TEST_F(RuleHeadTest, GeneratedTextsAreStableAndNameTheirStoredCore) {
    CatalogTplg catalog{{{kGrade1, {{kTerm1}}}}};
    FakeMapStore map;
    Start();
    head_.SetComboBox(&catalog);
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, kGrade1 + kTerm1 + L"Sums"), L""));
    EXPECT_EQ(head_.GenerateStr(), "");  // no map store: the core cannot be stored
    EXPECT_EQ(head_.GenerateRhKey(), "");

    head_.InitMapHelper(&map);
    Control<QLineEdit>(head_, IDC_RH_TITLE)->setText(QStringLiteral("More sums"));
    Control<QSpinBox>(head_, IDC_RH_COUNT)->setValue(30);
    const std::string text = head_.GenerateStr();
    ASSERT_FALSE(text.empty());
    // Generating has no effect on the next result: the same controls give the same text.
    EXPECT_EQ(head_.GenerateStr(), text);

    serialize_utf8 root;
    ASSERT_TRUE(root.load(text));
    ASSERT_EQ(root.children().size(), 2u);
    EXPECT_EQ(root.children()[0]->get_name(), "RH");
    serialize_utf8* core = root.children()[1];
    EXPECT_EQ(core->get_name(), "CORE");
    RHData head;
    ASSERT_TRUE(head.Load(root.children()[0], RULE_INTEGER));
    // The head refers to its core by the store's key. Saving the same core text again yields that
    // key, so the two can be compared.
    EXPECT_EQ(head.COREMD6, map.SaveMapData(core->generate(false)));
    EXPECT_EQ(head.RULE_NAME, kGrade1 + kTerm1 + L"More sums");
    EXPECT_EQ(head.wanted.load(), 30);
    EXPECT_EQ(core->get_attr("S"), "settings of 1");

    // This head was neither created nor given rules, and generating must still return an empty
    // text.
    CRuleHead empty(nullptr);
    EXPECT_EQ(empty.GenerateStr(), "");  // no shown rule
}

TEST_F(RuleHeadTest, RuleHeadKeysRoundTripThroughTheMapStore) {
    RecordingTivolk digests;  // keys the store
    SetTivolkPtr(&digests);
    // Locals end in reverse order: the store first, then this guard, which puts the fixture's bus
    // back, and digests last. The bus pointer thus no longer names digests when that object ends.
    struct BusBack {
        FakeTivolk* bus;
        ~BusBack() { SetTivolkPtr(bus); }  // the head unsubscribes from the bus it used
    } busBack{&bus_};
    db_map map("SQLITE:" + (dir_.path() / "data.db").string());
    CatalogTplg catalog{{{kGrade1, {{kTerm1}, {kTerm2}}}}};
    Start();
    head_.SetComboBox(&catalog);
    head_.InitMapHelper(&map);
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, kGrade1 + kTerm2 + L"Sums"), L""));
    const std::string text = head_.GenerateStr();
    const std::string key = head_.GenerateRhKey();
    ASSERT_EQ(key.size(), 32u);

    RHData stored;
    ASSERT_TRUE(ReadStoredHead(key, stored));
    EXPECT_EQ(stored.RULE_NAME, L"Sums");  // stored without its groups
    // The generated text and the stored head must name the same core, or the key would bring back
    // other settings.
    RHData split;
    ASSERT_TRUE(SplitRuleText(text, split));
    EXPECT_EQ(stored.COREMD6, split.COREMD6);

    // Another rule text replaces the title and both groups, so what is checked after LoadRhKey
    // cannot be left over from the first load.
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, L"Else"), L""));
    // The stored name has no groups, so the name passed here has to supply the grade and the term.
    ASSERT_TRUE(head_.LoadRhKey(key, kGrade1 + kTerm2 + L"Sums"));
    EXPECT_EQ(Control<AutoWidthComboBox>(head_, IDC_RH_GRADE)->currentText(), Text(kGrade1));
    EXPECT_EQ(Control<AutoWidthComboBox>(head_, IDC_RH_CLASS)->currentText(), Text(kTerm2));
    EXPECT_EQ(Control<QLineEdit>(head_, IDC_RH_TITLE)->text(), QStringLiteral("Sums"));
    EXPECT_EQ(head_.GenerateStr(), text);

    EXPECT_FALSE(head_.LoadRhKey("missing", L"x"));
    EXPECT_FALSE(head_.LoadRhKey(split.COREMD6, L"x"));  // a core is no head
    // Failed lookups are ordinary results and report nothing on the bus.
    EXPECT_TRUE(digests.Diagnostics().empty());
}

TEST_F(RuleHeadTest, CollapseAndLayoutGeometry) {
    EXPECT_EQ(head_.GetDlgRect(), CRect{});  // no window yet
    Start();
    // Dialog units depend on the font, so the expected pixels are computed from the head's own
    // font instead of being written as fixed numbers.
    const DialogUnits du(head_.font());
    const CRect headRect{0, 0, du.X(401), du.Y(50)};
    EXPECT_EQ(head_.GetDlgRect(), headRect);
    auto* collapse = Control<QPushButton>(head_, IDC_RH_COLLAPSE);
    EXPECT_EQ(collapse->geometry(), du.Rect(366, 8, 26, 13));
    auto* count = Control<QSpinBox>(head_, IDC_RH_COUNT);
    EXPECT_EQ(count->geometry(), du.Rect(330, 27, 30, 13));
    // The count box and its range text follow the head record's count limit.
    EXPECT_EQ(count->minimum(), RHData::kMinWanted);
    EXPECT_EQ(count->maximum(), RHData::kMaxWanted);
    QStringList labels;
    for (const QLabel* label : head_.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("[1,200]"))) << labels.join(' ').toStdString();
    EXPECT_EQ(collapse->text(), QString::fromStdWString(L"\uFE3E"));

    int layouts = 0;
    QObject::connect(&head_, &CRuleHead::LayoutRequested, [&] { ++layouts; });
    integer_.show();  // a panel that shows itself over the head is hidden while collapsed
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_INTEGER, L"Sums"), L""));
    EXPECT_EQ(head_.GetDlgRect(), headRect);  // collapsed: the head alone
    EXPECT_TRUE(integer_.isHidden());

    collapse->click();
    EXPECT_EQ(collapse->text(), QString::fromStdWString(L"\uFE3D"));
    EXPECT_FALSE(integer_.isHidden());
    // Loading a rule while collapsed asked for no layout; only the click did.
    EXPECT_EQ(layouts, 1);
    // The width is the larger of the two, the height their sum: the head's height plus the rule's
    // 200.
    const CRect expanded{0, 0, std::max(headRect.right, 300), headRect.bottom + 200};
    EXPECT_EQ(head_.GetDlgRect(), expanded);

    // The requested 10 by 10 is raised to the expanded size, while the position 5, 6 is kept.
    head_.MoveWindow(5, 6, 10, 10);  // never smaller than needed
    EXPECT_EQ(head_.geometry(), QRect(5, 6, expanded.right, expanded.bottom));
    EXPECT_EQ(integer_.geometry(), QRect(0, headRect.bottom, expanded.right, 200));
    head_.MoveWindow(0, 0, 1500, 900);
    // A larger window is taken as given, and the rule gets the full width and the height left
    // below the head.
    EXPECT_EQ(integer_.geometry(), QRect(0, headRect.bottom, 1500, 900 - headRect.bottom));

    // A wider rule widens the head; the hidden rule stays hidden and in place.
    ASSERT_TRUE(head_.LoadRuleStr(FakeRuleText(RULE_FORMULA, L"F"), L""));
    EXPECT_TRUE(integer_.isHidden());
    EXPECT_FALSE(formula_.isHidden());
    EXPECT_EQ(head_.GetDlgRect(), (CRect{0, 0, 2000, headRect.bottom + 50}));

    // The count goes from 1 to 2 here, so neither the moves nor the change of rule above sent a
    // request.
    QEvent request(kRequestLayoutEvent);
    QCoreApplication::sendEvent(&head_, &request);
    EXPECT_EQ(layouts, 2);
    // Collapse, expand, collapse: an odd number of clicks ends collapsed, and each adds one
    // request (2 + 3 = 5).
    collapse->click();
    collapse->click();
    collapse->click();
    EXPECT_EQ(collapse->text(), QString::fromStdWString(L"\uFE3E"));
    EXPECT_TRUE(formula_.isHidden());
    EXPECT_EQ(layouts, 5);
    EXPECT_EQ(head_.GetDlgRect(), headRect);
}

TEST_F(RuleHeadTest, IconsAreTilesOfTheStrip) {
    QImage strip(60, 40, QImage::Format_ARGB32);  // 3 columns, 2 rows
    strip.fill(Qt::transparent);
    // Colours only the tile at row 1, column 1, its left half red and its right half transparent,
    // so a wrong index or offset would show.
    for (int y = 20; y < 40; ++y) {
        for (int x = 20; x < 40; ++x)
            strip.setPixelColor(x, y, x < 30 ? Qt::red : Qt::transparent);
    }
    QLabel label;
    EXPECT_FALSE(SetRuleIconImage(&label, 0));  // no strip yet
    g_pIconStrip.store(&strip);
    EXPECT_FALSE(SetRuleIconImage(nullptr, 0));
    EXPECT_FALSE(SetRuleIconImage(&label, -1));
    // Six tiles have the indices 0 to 5, so 6 is the first one past the end.
    EXPECT_FALSE(SetRuleIconImage(&label, 6));
    // Tiles count along the rows: 4 = 1 * 3 + 1.
    ASSERT_TRUE(SetRuleIconImage(&label, 4));  // row 1, column 1
    const QImage tile = label.pixmap().toImage();
    ASSERT_EQ(tile.size(), QSize(20, 20));
    EXPECT_EQ(tile.pixelColor(0, 0), QColor(Qt::red));
    // Column 15 lies in the transparent half, which comes out as opaque light grey rather than
    // see-through.
    EXPECT_EQ(tile.pixelColor(15, 15), QColor(0xF0, 0xF0, 0xF0));
}

}  // namespace
