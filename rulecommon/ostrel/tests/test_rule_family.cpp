/*
 * Loads rule families and plug-ins as real shared libraries from a temporary program folder and
 * checks how a rule head sets them up and takes them down. Failed loads must show one message and
 * leave a usable head without rules. Successful loads must put the rules map into the global
 * pointer, pass the map store to each module and have the rules destroyed by the head that made
 * them. Counters and pointers inside the modules are read through exported entry points, also
 * after the head has gone.
 */
#include <filesystem>
#include <memory>

#include "RuleHeadFixture.h"
#include "foundation/records/RuleText.h"
#include "platform/base/ModuleLoader.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "testsupport/FakeStores.h"

namespace fs = std::filesystem;

namespace {

using Boxes = std::vector<plat::MessageBoxRecorder::Entry>;

class RuleFamilyTest : public RuleHeadFixture {
protected:
    // Copies a module built for the tests into the program folder under the name.
    void Place(const char* module, const char* name) const {
        fs::copy_file(fs::path(RULE_FAKES_DIR) / ("lib" + std::string(module) + ".so"),
                      dir_.path() / name);
    }
    // An entry point of the module under that name in the program folder.
    template <class Fn>
    Fn Probe(const char* name, const char* entry) const {
        // Looks the module up by its full path in the program folder, the copy the head loads. The
        // handle is given back at once, so the returned function can be called only while the
        // module remains loaded.
        void* module = plat::LoadModule((dir_.path() / name).string());
        Fn fn = plat::ModuleEntryAs<Fn>(module, entry);
        plat::ReleaseModule(module);
        EXPECT_NE(fn, nullptr) << name << " " << entry;
        return fn;
    }
    static std::vector<RuleGUIId> Keys(const RulesMap* rules) {
        std::vector<RuleGUIId> keys;
        for (const auto& [id, rule] : *rules)
            keys.push_back(id);
        return keys;
    }
};

TEST_F(RuleFamilyTest, EachLoadingFailureShowsItsOneMessage) {
    struct Case {
        const char* family;  // the stand-in put in place of libTalvery.so, or none
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {nullptr, L"Talvery.dll \u52A0\u8F7D\u51FA\u9519"},
        {"FakeTalveryNoCreate",
         L"\u52A8\u6001\u5E93\u521B\u5EFA\u51FD\u6570\u672A\u627E\u5230\uFF01"},
        {"FakeTalveryNoDestroy",
         L"\u52A8\u6001\u5E93\u9500\u6BC1\u51FD\u6570\u672A\u627E\u5230\uFF01"},
        {"FakeTalveryNullMap", L"\u521B\u5EFARuleMap\u5931\u8D25\uFF01"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so the library copied for one is not found by the next.
        TempDir folder("varnel_family_");
        SetProgramDir(folder.path().string());
        if (c.family) {
            fs::copy_file(fs::path(RULE_FAKES_DIR) / ("lib" + std::string(c.family) + ".so"),
                          folder.path() / "libTalvery.so");
        }
        plat::MessageBoxRecorder boxes;
        FakeMapStore map;
        {
            CRuleHead head(nullptr);
            head.Create();
            const Boxes shown = boxes.Entries();
            // The entry is read by index next, so the test must stop if there is none.
            ASSERT_EQ(shown.size(), 1u) << (c.family ? c.family : "none");
            EXPECT_EQ(shown[0].text, c.message);
            // Masked because the type may carry other flags beside the icon.
            EXPECT_EQ(shown[0].type & plat::MB_ICONERROR, plat::MB_ICONERROR);

            EXPECT_EQ(head.RulesMapPtr(), nullptr);
            EXPECT_FALSE(head.LoadRuleStr(FakeRuleText(RULE_INTEGER, L"Sums"), L""));
            EXPECT_NE(head.GetDlgRect(), CRect{});  // the panel is there all the same
            head.InitMapHelper(&map);               // reaches only the head's own module
            EXPECT_EQ(g_pDbMap.load(), &map);
        }
        EXPECT_EQ(boxes.Entries().size(), 1u);  // nothing more when the head goes
        // map belongs to this pass of the loop, so the global pointer must be cleared before it
        // goes.
        g_pDbMap.store(nullptr);
    }
}

TEST_F(RuleFamilyTest, TheHeadThatMadeTheRulesDestroysThem) {
    fs::copy_file(fs::path(RULE_FAKES_DIR) / "libFakeTalveryTwoRules.so",
                  dir_.path() / "libTalvery.so");
    {
        CRuleHead head(nullptr);
        head.Create();
        ASSERT_NE(head.RulesMapPtr(), nullptr);
        EXPECT_EQ(Keys(head.RulesMapPtr()), (std::vector<RuleGUIId>{RULE_INTEGER, RULE_FORMULA}));
        EXPECT_EQ(g_pRulesMap.load(), head.RulesMapPtr());
        {
            // The second head finds a map already in place. It shares the same pointer, and its
            // end must destroy nothing, hence the count of 0 while the first head lives.
            CRuleHead second(nullptr);  // uses the module's map, and leaves it
            second.Create();
            EXPECT_EQ(second.RulesMapPtr(), head.RulesMapPtr());
        }
        EXPECT_EQ(Probe<int (*)()>("libTalvery.so", "FakeDestroyedCount")(), 0);
    }
    // One destruction for each of the two rules, counted once the owning head has gone.
    EXPECT_EQ(Probe<int (*)()>("libTalvery.so", "FakeDestroyedCount")(), 2);
    EXPECT_EQ(g_pRulesMap.load(), nullptr);
    EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(RuleFamilyTest, TwoPlugInsLoadedThroughTheRuleFamily) {
    // Copied by hand because Place() takes its modules from the folder of fakes, while this
    // library comes from the program's own output folder.
    fs::copy_file(fs::path(VARNEL_BIN_DIR) / "libTalvery.so", dir_.path() / "libTalvery.so");
    Place("FakeRuleKaldur", "libKaldur.so");
    Place("FakeRuleOskeld", "libOskeld.so");
    using MapProbe = iMapStore* (*)();
    FakeMapStore map;
    FakeMapStore other;
    {
        CRuleHead head(nullptr);
        head.Create();
        EXPECT_TRUE(boxes_.Entries().empty());
        RulesMap* rules = head.RulesMapPtr();
        ASSERT_NE(rules, nullptr);
        ASSERT_EQ(Keys(rules), (std::vector<RuleGUIId>{RULE_INTEGER, RULE_FORMULA}));
        // The plug-in made this object; the cast reaches the fake's extra fields to see which file
        // name it was given and that its panel is a child of the head.
        auto* integer = dynamic_cast<FakeRule*>(rules->at(RULE_INTEGER)->GetDlgEx());
        ASSERT_NE(integer, nullptr);
        EXPECT_EQ(integer->moduleFileName, L"libKaldur.so");
        EXPECT_EQ(integer->parentWidget(), &head);

        // The factory map of both plug-ins' factories, handed to each; the map store follows.
        using FactoryMapProbe = const EngineFactoryMap* (*)();
        const EngineFactoryMap* factories =
            Probe<FactoryMapProbe>("libKaldur.so", "FakeFactoryMap")();
        ASSERT_NE(factories, nullptr);
        // The same address, not an equal copy: both plug-ins look at one shared factory map.
        EXPECT_EQ(Probe<FactoryMapProbe>("libOskeld.so", "FakeFactoryMap")(), factories);
        ASSERT_EQ(factories->size(), 2u);
        // Each rule ID must lead to the factory its own module exports, so two swapped entries
        // would fail.
        EXPECT_EQ(factories->at(RULE_INTEGER),
                  Probe<GetEngineFactoryFn>("libKaldur.so", "GetEngineFactory")());
        EXPECT_EQ(factories->at(RULE_FORMULA),
                  Probe<GetEngineFactoryFn>("libOskeld.so", "GetEngineFactory")());

        // Each module keeps its own pointers: the head hands the store to both, then one rule
        // alone gets another.
        head.InitMapHelper(&map);
        EXPECT_EQ(Probe<MapProbe>("libOskeld.so", "FakeFactoryStore")(), &map);
        EXPECT_EQ(Probe<MapProbe>("libKaldur.so", "FakeModuleMapStore")(), &map);
        EXPECT_EQ(Probe<MapProbe>("libOskeld.so", "FakeModuleMapStore")(), &map);
        // Calls one rule directly, so only its module changes to the other store. The second
        // plug-in and the test's own global must still point to the first.
        rules->at(RULE_INTEGER)->InitMapHelper(&other);
        EXPECT_EQ(Probe<MapProbe>("libKaldur.so", "FakeModuleMapStore")(), &other);
        EXPECT_EQ(Probe<MapProbe>("libOskeld.so", "FakeModuleMapStore")(), &map);
        EXPECT_EQ(g_pDbMap.load(), &map);

        // Switching between the rules by their texts.
        Control<QPushButton>(head, IDC_RH_COLLAPSE)->click();  // expand
        ASSERT_TRUE(head.LoadRuleStr(FakeRuleText(RULE_INTEGER, L"Sums"), L""));
        EXPECT_EQ(head.GetRuleGUIId(), RULE_INTEGER);
        EXPECT_FALSE(rules->at(RULE_INTEGER)->GetDlgEx()->isHidden());
        // The ID in the text picks the rule, so loading another rule's text hides the old panel
        // and shows the new one.
        ASSERT_TRUE(head.LoadRuleStr(FakeRuleText(RULE_FORMULA, L"Formulas"), L""));
        EXPECT_EQ(head.GetRuleGUIId(), RULE_FORMULA);
        EXPECT_EQ(head.GetRuleIcon(), ICON_FORMULA);
        EXPECT_TRUE(rules->at(RULE_INTEGER)->GetDlgEx()->isHidden());
        EXPECT_FALSE(rules->at(RULE_FORMULA)->GetDlgEx()->isHidden());
        // The height is 50 vertical dialog units, turned into pixels with the head's font, plus
        // 200 pixels. Converting here keeps the check valid for whatever font the test runs with.
        EXPECT_EQ(head.GetDlgRect().bottom - head.GetDlgRect().top,
                  DialogUnits(head.font()).Y(50) + 200);

        // The text the head generates must name the rule now shown and be accepted again by the
        // same head.
        const std::string text = head.GenerateStr();
        RHData generated;
        ASSERT_TRUE(LoadRuleHead(text, generated));
        EXPECT_EQ(generated.RULE_ID, RULE_FORMULA);
        EXPECT_EQ(generated.RULE_NAME, L"Formulas");
        ASSERT_TRUE(head.LoadRuleStr(text, L""));
    }
    // Each plug-in counts for itself, so one destruction apiece shows that neither rule was missed
    // or destroyed twice.
    EXPECT_EQ(Probe<int (*)()>("libKaldur.so", "FakeDestroyedCount")(), 1);
    EXPECT_EQ(Probe<int (*)()>("libOskeld.so", "FakeDestroyedCount")(), 1);
    EXPECT_EQ(g_pRulesMap.load(), nullptr);
    using FactoryMapProbe = const EngineFactoryMap* (*)();
    EXPECT_EQ(Probe<FactoryMapProbe>("libKaldur.so", "FakeFactoryMap")(), nullptr)
        << "no factory keeps the map of a family that has gone";
    EXPECT_TRUE(boxes_.Entries().empty());
}

}  // namespace
