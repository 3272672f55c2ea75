/*
 * Checks the default behaviour of the rule interface and the rules map functions, using small fake
 * rules, fake stores and a fake message bus. The fixture installs the bus before a test makes a
 * rule, since a rule subscribes as it is constructed, and afterwards resets the module-wide
 * pointers that tests aim at their own locals. Rules are made inside the test bodies, so they are
 * gone before the bus is taken down.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/interface/iRule.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeStores.h"
#include "testsupport/FakeTivolk.h"

namespace {

// A rule that gives only the operations every rule must give.
class PlainRule : public iRule {
public:
    // The defaults let a test write just PlainRule; id, icon and text are set where a lookup must
    // tell rules apart.
    explicit PlainRule(RuleGUIId id = RULE_INTEGER, IconMap icon = ICON_INTEGER,
                       std::string text = std::string())
        : id_(id), icon_(icon), text_(std::move(text)) {}

    bool LoadStr(const std::string&) override { return false; }
    std::string GenerateStr() override { return text_; }
    RuleGUIId GetRuleGUIId() override { return id_; }
    IconMap GetRuleIcon() override { return icon_; }
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override {
        // The id is disguised as a pointer, so a test can see which rule added an entry. It points
        // to no object and must never be dereferenced.
        templates.push_back(reinterpret_cast<CellBaseTemplete*>(static_cast<uintptr_t>(id_)));
    }
    RHData* GetRHDataPtr() override { return &head_; }
    QWidget* GetDlgEx() override { return panel; }
    // Makes no engine, so the engine count of this rule moves only when a test calls
    // IncEngineCount or DecEngineCount itself.
    iEngine* CreateEngine(serialize_utf8*) override { return nullptr; }
    void DestroyEngine(iEngine*) override {}

    // Public and null by default: a test sets it to try the panel operations, and keeps ownership
    // of the widget.
    QWidget* panel = nullptr;

private:
    RuleGUIId id_;
    IconMap icon_;
    std::string text_;
    RHData head_;
};

// Overrides the idle handler with a result made from both arguments, so a test can tell that the
// override ran and that the arguments arrived intact.
class TickingRule : public PlainRule {
public:
    intptr_t OnMessage(uintptr_t wparam, intptr_t lparam, int&) override {
        return static_cast<intptr_t>(wparam) + lparam;
    }
};

// Holds the bus and the recorder as members, so both outlive every rule made in a test body.
class RuleInterface : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        // Records diagnostic texts, so tests can compare exactly what was reported or show that
        // nothing was.
        bus_.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics_);
    }
    void TearDown() override {
        SetTivolkPtr(nullptr);
        // These globals would otherwise keep addresses of a finished test's locals, and a test
        // that expects no map or store at its start would find a stale one.
        g_pDbMap.store(nullptr);
        g_pDbSample.store(nullptr);
        g_pIconStrip.store(nullptr);
        g_pRulesMap.store(nullptr);
        g_RuleStrings.clear();
    }

    FakeTivolk bus_;
    DiagnosticRecorder diagnostics_;
};

// Calls the defaults on a rule without a panel and ends by checking that none of them reported a
// diagnostic.
TEST_F(RuleInterface, DefaultAnswers) {
    PlainRule rule;
    EXPECT_EQ(rule.GetDlgRect(), CRect{});
    EXPECT_EQ(rule.CanRuleAdd(), 1);
    EXPECT_EQ(rule.CanRuleNew(), 1);
    EXPECT_EQ(rule.CanRuleSave(), 1);
    EXPECT_EQ(rule.CanRuleStop(), 1);
    const TiTypeOffer offer = rule.GetTiTypeOptions();
    EXPECT_TRUE(offer.normal);
    EXPECT_FALSE(offer.column || offer.equation || offer.fillDigits);
    int handled = 0;
    EXPECT_EQ(rule.OnMessage(1, 2, handled), -1);
    rule.UpdateUIByFrame();
    rule.UpdateByRunning(1);
    rule.ShowWindow(true);  // no panel: nothing happens
    rule.MoveWindow(1, 2, 3, 4);
    EXPECT_TRUE(diagnostics_.texts.empty());
}

// The panel has no parent, so its visibility depends on ShowWindow alone; a child widget would
// also need visible ancestors.
TEST_F(RuleInterface, PanelIsShownHiddenAndMoved) {
    QWidget panel;  // the test program's QApplication: testsupport/GuiEnvironment.cpp
    PlainRule rule;
    rule.panel = &panel;
    rule.ShowWindow(true);
    EXPECT_TRUE(panel.isVisible());
    rule.MoveWindow(10, 20, 300, 200);
    EXPECT_EQ(panel.geometry(), QRect(10, 20, 300, 200));
    rule.ShowWindow(false);
    EXPECT_FALSE(panel.isVisible());
}

// The inner blocks set each rule's lifetime, so the same message can be sent while a rule lives
// and again after it has gone.
TEST_F(RuleInterface, TheRuleHearsTheTickWhileItLives) {
    {
        TickingRule rule;
        // The subscription names iRule::OnMessage, but the call is virtual and reaches the
        // override: 5 + 7 = 12.
        EXPECT_EQ(bus_.Dispatch(MSG_IDLE, 5, 7), 12);  // the rule's own handler runs
    }
    EXPECT_EQ(bus_.Dispatch(MSG_IDLE, 5, 7), 0);  // gone with the rule: nobody answers
    {
        PlainRule plain;
        // The inherited handler answers -1, which sets it apart from the 0 seen when nobody is
        // subscribed.
        EXPECT_EQ(bus_.Dispatch(MSG_IDLE, 5, 7), -1);
    }

    Msg<iRule> binding;
    // A null subscriber must give exactly one report, naming the parameter cPtr.
    binding.Subscribe(nullptr);
    EXPECT_EQ(diagnostics_.texts,
              std::vector<std::string>{
                  "[foundation/MsgCenter/Msg::Msg<class iRule>::Subscribe:40]-[cPtr]"});
}

// Each Init*Helper takes a non-null pointer as the module's own, replacing the one before;
// null leaves the current one in place.
TEST_F(RuleInterface, ModulePointersTakeEachNonNullValueAndIgnoreNull) {
    PlainRule rule;
    FakeMapStore map;
    FakeSampleStore samples;
    QImage strip(40, 20, QImage::Format_ARGB32);
    RulesMap rules;

    rule.InitMapHelper(&map);
    rule.InitSampleHelper(&samples);
    rule.InitBMPHelper(&strip);
    rule.InitRulesMapHelper(&rules);
    rule.InitMapHelper(nullptr);
    rule.InitSampleHelper(nullptr);
    rule.InitBMPHelper(nullptr);
    rule.InitRulesMapHelper(nullptr);
    EXPECT_EQ(g_pDbMap.load(), &map);
    EXPECT_EQ(g_pDbSample.load(), &samples);
    EXPECT_EQ(g_pIconStrip.load(), &strip);
    EXPECT_EQ(g_pRulesMap.load(), &rules);

    FakeMapStore otherMap;
    FakeSampleStore otherSamples;
    QImage otherStrip(40, 20, QImage::Format_ARGB32);
    RulesMap otherRules;
    rule.InitMapHelper(&otherMap);
    rule.InitSampleHelper(&otherSamples);
    rule.InitBMPHelper(&otherStrip);
    rule.InitRulesMapHelper(&otherRules);
    EXPECT_EQ(g_pDbMap.load(), &otherMap);
    EXPECT_EQ(g_pDbSample.load(), &otherSamples);
    EXPECT_EQ(g_pIconStrip.load(), &otherStrip);
    EXPECT_EQ(g_pRulesMap.load(), &otherRules);
}

TEST_F(RuleInterface, TouchKeyCountsStoredKeysAndCollectsEveryKey) {
    PlainRule rule;
    std::set<std::string> keys;
    rule.TouchKey("K", keys);  // no store yet: the key is still collected
    EXPECT_EQ(keys, std::set<std::string>{"K"});

    FakeMapStore map;
    rule.InitMapHelper(&map);
    // Saving already counts as one use, so the two touches below bring the count to 3.
    const std::string stored = map.SaveMapData("a stored text");
    rule.TouchKey(stored, keys);
    rule.TouchKey(stored, keys);
    rule.TouchKey("missing", keys);
    const auto entries = map.Entries();
    ASSERT_EQ(entries.size(), 1u);  // the missing key was not added to the store
    EXPECT_EQ(entries.at(stored).uses, 3);
    EXPECT_EQ(keys, (std::set<std::string>{"K", stored, "missing"}));
}

// Covers the count returned after each change and the absence of lost updates when several threads
// change it at once.
TEST_F(RuleInterface, EngineCountIsSharedByThreads) {
    PlainRule rule;
    std::thread a([&] { rule.IncEngineCount(); });
    std::thread b([&] { rule.IncEngineCount(); });
    a.join();
    b.join();
    // The two joined threads left the count at 2, so one decrement must return 1 whichever of them
    // ran first.
    std::thread c([&] { EXPECT_EQ(rule.DecEngineCount(), 1); });
    c.join();

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // Each thread pairs every increment with a decrement, so all 4 * 1000 rounds
                // together must leave the count unchanged.
                rule.IncEngineCount();
                rule.DecEngineCount();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // The count was 1 before the loops; any lost update would make this differ from 2.
    EXPECT_EQ(rule.IncEngineCount(), 2);
}

TEST_F(RuleInterface, RulesMapLookups) {
    PlainRule integer(RULE_INTEGER, ICON_INTEGER, "integer text");
    PlainRule formula(RULE_FORMULA, ICON_FORMULA, "");
    // Covers three kinds of entry: a rule with text, a rule with empty text, and an id whose rule
    // is null. RULE_COMPARE is left out to test an absent id.
    RulesMap rules{{RULE_FORMULA, &formula}, {RULE_INTEGER, &integer}, {RULE_SUDOKU, nullptr}};
    EXPECT_EQ(FindRule(RULE_INTEGER), nullptr);  // no rules map yet
    integer.InitRulesMapHelper(&rules);

    EXPECT_EQ(FindRule(RULE_FORMULA), &formula);
    EXPECT_EQ(FindRule(RULE_SUDOKU), nullptr);
    EXPECT_EQ(FindRule(RULE_COMPARE), nullptr);

    // The old entry must vanish, and both the empty text and the null rule must be skipped, which
    // leaves one string.
    g_RuleStrings = {"stale"};
    CollectRuleStrings();
    EXPECT_EQ(g_RuleStrings, std::vector<std::string>{"integer text"});

    std::vector<CellBaseTemplete*> templates(3);
    // Starts with three null entries; without the emptying, the result would hold 5 templates and
    // not 2.
    CollectCellTemplates(templates);
    ASSERT_EQ(templates.size(), 2u);  // in key order, after emptying
    EXPECT_EQ(reinterpret_cast<uintptr_t>(templates[0]), static_cast<uintptr_t>(RULE_INTEGER));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(templates[1]), static_cast<uintptr_t>(RULE_FORMULA));
}

TEST_F(RuleInterface, RuleItemsTakeTheirRulesIconAndOneTypeMark) {
    PlainRule integer(RULE_INTEGER, ICON_INTEGER);
    RulesMap rules{{RULE_INTEGER, &integer}};
    FakeMapStore map;
    integer.InitRulesMapHelper(&rules);
    integer.InitMapHelper(&map);

    struct Case {
        int tx, txe;
        std::wstring es;
        std::vector<int> overlays;
    };
    // Each row gives TX, TXE, ES and the expected overlays. The two 2/0 rows differ only in ES,
    // and the rows with an empty list are pairs that get no mark.
    const std::vector<Case> cases = {
        {0, 0, L"X", {}},  {0, 1, L"X", {37}}, {1, 0, L"X", {35}}, {1, 1, L"X", {36}},
        {2, 0, L"X", {2}}, {2, 0, L"Y", {34}}, {2, 1, L"X", {}},   {3, 0, L"X", {}},
    };
    for (const Case& c : cases) {
        RHData head;
        head.RULE_ID = RULE_INTEGER;
        head.RULE_NAME = L"Sums";
        head.TT.TX = c.tx;
        head.TT.TXE = c.txe;
        head.TT.ES = c.es;
        RuleItemData item;
        item.key = SaveRHToMap(head);
        // The flag and the overlay start with wrong values, so the checks below fail if loading
        // leaves either untouched.
        item.flag = 1;
        item.overlays = {99};
        ASSERT_TRUE(LoadRuleItemIcon(&item));
        EXPECT_EQ(item.flag, 0);
        EXPECT_EQ(item.name, L"Sums");
        EXPECT_EQ(item.type, c.tx * 256 + c.txe);
        EXPECT_EQ(item.icon, ICON_INTEGER);
        EXPECT_EQ(item.overlays, c.overlays) << c.tx << "," << c.txe;
    }

    // A head of a rule that is not loaded, and a key without a head.
    RHData other;
    other.RULE_ID = RULE_SUDOKU;
    other.TT.TX = 1;
    RuleItemData item;
    item.key = SaveRHToMap(other);
    EXPECT_FALSE(LoadRuleItemIcon(&item));
    // The icon needs a loaded rule but the overlay comes from the head alone, so the icon falls to
    // 0 while the column mark still appears.
    SetRuleItemIcons(&item, other);
    EXPECT_EQ(item.icon, 0);
    EXPECT_EQ(item.overlays, std::vector<int>{35});
    item.key = "missing";
    EXPECT_FALSE(LoadRuleItemIcon(&item));
    EXPECT_FALSE(LoadRuleItemIcon(nullptr));

    // A rule id beyond the id range names no rule, even when its low bits name a loaded one.
    RHData wide;
    // Adding 2^32 leaves the low 32 bits equal to RULE_INTEGER, so a plain narrowing cast would
    // find the loaded rule. The shift needs a 64-bit long.
    wide.RULE_ID = RULE_INTEGER + (1L << 32);
    item.key = SaveRHToMap(wide);
    // The earlier call left 0 here, so another value is set to show that the icon is really
    // written again.
    item.icon = 99;
    EXPECT_FALSE(LoadRuleItemIcon(&item));
    SetRuleItemIcons(&item, wide);
    EXPECT_EQ(item.icon, 0);
}

}  // namespace
