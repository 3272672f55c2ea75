// Every rule plug-in as the program loads it: the plug-in alone in a program folder, found by
// the rule family libTalvery.so and used only through its entry points and the rule interface.
// One case per plug-in: its library, its rule id and icon, and a rule text it can run.
//
// This test program lives in a folder of its own beside the service library (as the program
// lives beside it), so that the plug-ins find their service library there.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/records/RuleText.h"
#include "platform/base/ModuleLoader.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "rules/harvo/tests/SheetTestSupport.h"
#include "rules/jelmin/core/GRPCore.h"
#include "rules/kaldur/tests/PanelTestSupport.h"
#include "rules/oskeld/tests/FormulaTestSupport.h"
#include "rules/pravik/core/ZZSYuCore.h"
#include "rules/wendak/core/SudokuCore.h"
#include "rules/yestra/core/ZZSBiCore.h"
#include "testsupport/DataHome.h"
#include "testsupport/RuleTextOf.h"
#include "testsupport/TempDir.h"

namespace {

// The rule family's key of a rule: its rule id.
int RuleIdOfRule(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

// The plug-in `library` ("libPravik.so") copied into a fresh folder, the plug-in loaded from
// there and the rule family loaded from the build's program folder; both modules are released
// when it ends. A member that did not load is null.
class RulePluginFolder {
public:
    RulePluginFolder(const std::string& library, const std::string& prefix) : dir_(prefix) {
        std::filesystem::copy_file(std::filesystem::path(VARNEL_BIN_DIR) / library,
                                   dir_.path() / library);
        family = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
        create = plat::ModuleEntryAs<TalveryCreateFn>(family, "CreateDllInstance");
        destroy = plat::ModuleEntryAs<TalveryDestroyFn>(family, "DestroyDllInstance");
        plugin = plat::LoadModule((dir_.path() / library).string());
    }
    ~RulePluginFolder() {
        plat::ReleaseModule(plugin);
        plat::ReleaseModule(family);
    }
    RulePluginFolder(const RulePluginFolder&) = delete;
    RulePluginFolder& operator=(const RulePluginFolder&) = delete;

    // The plug-in's entry point of that name, as the type Fn; null when it has none.
    template <class Fn>
    Fn Entry(const char* name) const {
        return plat::ModuleEntryAs<Fn>(plugin, name);
    }
    // The rules the family makes from the folder for the parent, keyed by rule id.
    const TalveryRuleMap* CreateRules(QWidget* parent) const {
        return create((dir_.path() / "libTalvery.so").wstring(), parent, &RuleIdOfRule);
    }

    void* family = nullptr;
    TalveryCreateFn create = nullptr;
    TalveryDestroyFn destroy = nullptr;
    void* plugin = nullptr;

private:
    TempDir dir_;
};

// 12, 15 and 18 divided by 3.
std::string RemainderText() {
    ZZSYuCore core;
    core.m_RHData.RULE_ID = RULE_REMAINDER;
    core.m_RHData.wanted = 12;
    ZZSYuCoreRow row;
    row.L = ZSRange(10, 20);
    row.R = ZSRange(3, 3);
    row.V = ZSRange(0, 100);
    row.Y = ZSRange(0, 0);
    core.m_vecRows = {row};
    return RuleTextOf(core);
}

// Bare numbers 0 to 2 on both sides, only equal.
std::string ComparisonText() {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = RULE_COMPARE;
    core.m_RHData.wanted = 12;
    core.m_Left.m_DisResult = {0, 2};
    core.m_Right.m_DisResult = {0, 2};
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    return RuleTextOf(core);
}

std::string FormulaText() {
    const std::wstring sum = L"A\uFF0BB\uFF1DC";  // A＋B＝C
    return RuleText(sum, {RangeRow(L'A', 0, 9), RangeRow(L'B', 0, 9)});
}

// 千米 ＋ 米 (1 to 9) ＝ 米.
std::string UnitConversionText() {
    using namespace unittest;
    const GroupUnit km = MakeGroup({MakeUnit(kKm, L"1000", 1, 3)}, 1);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    const GroupUnit small = MakeGroup({MakeUnit(kM, L"1", 1, 9)}, 1);
    return RuleText({MakeRow(km, UnitConvCoreRow::kPlus, small, m, 0, m)}, 5);
}

std::string SudokuText() {
    SudokuCore core;
    core.m_RHData.RULE_ID = RULE_SUDOKU;
    core.m_RHData.wanted = 3;
    core.m_RHData.TT.DL.m_level.m_FengZi = 2;
    return RuleTextOf(core);
}

// A group of one saved remainder rule (saved into this module's map store, which the rule is
// handed too).
std::string GroupText() {
    serialize_utf8 instance;
    EXPECT_TRUE(instance.load(RemainderText()));
    RHData head;
    EXPECT_TRUE(ReadStoredHead(SaveRuleTreeToMap(&instance), head));
    GRPCore group;
    group.m_RHData.wanted = 6;
    group.m_Rows = {head};
    return RuleTextOf(group);
}

std::string SheetOfSectionsText() {
    return SheetText({{L"Sums", L"12", {}}});
}

struct PluginCase {
    const char* library;
    int ruleId;
    IconMap icon;
    std::function<std::string()> text;  // a text the rule loads and makes an engine from
    bool keepsText;  // the text comes back as it went in (else as the panel writes it)
};

const PluginCase kPlugins[] = {
    {"libKaldur.so", RULE_INTEGER, ICON_INTEGER, [] { return NoisyRuleText(RichCore()); }, true},
    {"libPravik.so", RULE_REMAINDER, ICON_REMAINDER, RemainderText, true},
    {"libYestra.so", RULE_COMPARE, ICON_COMPARE, ComparisonText, true},
    {"libOskeld.so", RULE_FORMULA, ICON_FORMULA, FormulaText, true},
    // The rows' check flags as the panel's rows hold them.
    {"libBrennic.so", RULE_UNIT_CONVERSION, ICON_UNIT_CONVERSION, UnitConversionText, false},
    {"libWendak.so", RULE_SUDOKU, ICON_SUDOKU, SudokuText, true},
    {"libJelmin.so", RULE_GROUP_COMBINER, ICON_GROUP_COMBINER, GroupText, true},
    // The sheet's page as the panel's page control writes it.
    {"libHarvo.so", RULE_SECTION_COMBINER, ICON_SECTION_COMBINER, SheetOfSectionsText, false},
};

// The family finds the plug-in among the names it looks for; the plug-in makes no panel
// without a parent and hands out the factory of its rule; the family makes its one rule, a
// panel of the parent with the rule's id and icon; a rule text goes in and comes back out
// through the loaded module (the same, or as the panel writes it, which comes back out the
// same), a text that is no rule is refused, and the rule makes and destroys an engine from its
// text; destroying the family's rules through the plug-in removes the panel. Nothing asks the
// user.
TEST(RulePlugins, TheRuleFamilyLoadsEachPlugin) {
    for (const PluginCase& c : kPlugins) {
        SCOPED_TRACE(c.library);
        EXPECT_NE(
            std::find(std::begin(kRulePlugins), std::end(kRulePlugins), std::string(c.library)),
            std::end(kRulePlugins));
        plat::MessageBoxRecorder boxes;
        TempDir dir("varnel_rule_plugins_");
        ScopedDataHome home(dir.path() / "home");
        StoreScope stores;  // this module's map store, which the rule gets too
        const std::string text = c.text();

        RulePluginFolder folder(c.library, "varnel_rule_plugin_");
        ASSERT_TRUE(folder.create && folder.destroy);
        auto make = folder.Entry<RuleCreateDllInstanceFn>("CreateDllInstance");
        auto unmake = folder.Entry<RuleDestroyDllInstanceFn>("DestroyDllInstance");
        auto factory = folder.Entry<GetEngineFactoryFn>(kGetEngineFactoryName);
        ASSERT_TRUE(make && unmake && factory);
        EXPECT_EQ(make(Utf8ToWide(c.library), nullptr), nullptr);
        unmake(nullptr);
        ASSERT_NE(factory(), nullptr);
        EXPECT_EQ(factory()->GetRuleId(), c.ruleId);

        QWidget parent;
        const TalveryRuleMap* rules = folder.CreateRules(&parent);
        ASSERT_NE(rules, nullptr);
        ASSERT_EQ(rules->size(), 1u);
        ASSERT_EQ(rules->begin()->first, c.ruleId);
        auto* rule = static_cast<iRule*>(rules->begin()->second);
        EXPECT_EQ(rule->GetRuleIcon(), c.icon);
        ASSERT_NE(rule->GetDlgEx(), nullptr);
        EXPECT_EQ(rule->GetDlgEx()->parentWidget(), &parent);
        rule->InitMapHelper(&stores.store);

        ASSERT_TRUE(rule->LoadStr(text));
        const std::string saved = rule->GenerateStr();
        if (c.keepsText) {
            EXPECT_EQ(Tree(saved), Tree(text));
        }
        ASSERT_TRUE(rule->LoadStr(saved));
        EXPECT_EQ(Tree(rule->GenerateStr()), Tree(saved));
        EXPECT_FALSE(rule->LoadStr("not a rule"));
        serialize_utf8 node;
        ASSERT_TRUE(node.load(saved));
        iEngine* engine = rule->CreateEngine(&node);
        EXPECT_NE(engine, nullptr);
        rule->DestroyEngine(engine);

        const size_t children = parent.children().size();
        folder.destroy();  // through the plug-in that made the rule
        EXPECT_EQ(parent.children().size(), children - 1);
        EXPECT_TRUE(boxes.Entries().empty());
    }
}

}  // namespace
