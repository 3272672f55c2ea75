// The plug-in as the program loads it: libBrennic.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface; and
// rule_gen running a unit conversion rule text headless through its factory, every answer
// checked by the tests' own reading.
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/ModuleLoader.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "testsupport/DataHome.h"
#include "testsupport/RunCommand.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace unittest;

// Handed to the family as a callback. The pointer must have started as an iRule*, because a cast
// from void* adjusts nothing.
int RuleIdOf(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

// 千米 (1 to 3) and 米 (1 to 999) combined on the left, the same length in 米 on the right; and
// 千米 ＋ 米 (1 to 9) ＝ 米.
const Units kMetres = {{kKm, {Rational::Make(1000, 1), 1, 3}},
                       {kM, {Rational::Make(1, 1), 1, 99999}}};
// CheckAnswer takes this table for terms of two units, where 米 stops at 999, one short of the next
// 千米; a lone 米 is checked against kMetres.
const Units kMetresCombined = {{kKm, {Rational::Make(1000, 1), 1, 3}},
                               {kM, {Rational::Make(1, 1), 1, 999}}};

// The largest left sides are 3 千米 999 米, which is 3999 米, and 3 千米 ＋ 9 米, which is 3009 米. Both
// lie far below 99999, so the right side's range rules out no left side.
std::string Conversions(int wanted) {
    GroupUnit combined = MakeGroup({MakeUnit(kKm, L"1000", 1, 3), MakeUnit(kM, L"1", 1, 999)}, 2);
    combined.SyncRates(combined);
    const GroupUnit km = MakeGroup({MakeUnit(kKm, L"1000", 1, 3)}, 1);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    const GroupUnit small = MakeGroup({MakeUnit(kM, L"1", 1, 9)}, 1);
    return RuleText({MakeRow(combined, 0, combined, m, 0, m),
                     MakeRow(km, UnitConvCoreRow::kPlus, small, m, 0, m)},
                    wanted);
}

TEST(BrennicPlugin, TheRuleFamilyLoadsTheUnitConversionRule) {
    // Declared first so that it outlives the other locals; the last check expects that nothing up
    // to the release of the modules raised a message box.
    plat::MessageBoxRecorder boxes;
    TempDir dir("varnel_brennic_");
    ScopedDataHome home(dir.path() / "home");
    fs::copy_file(fs::path(VARNEL_BIN_DIR) / "libBrennic.so", dir.path() / "libBrennic.so");
    void* family = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
    auto create = plat::ModuleEntryAs<TalveryCreateFn>(family, "CreateDllInstance");
    auto destroy = plat::ModuleEntryAs<TalveryDestroyFn>(family, "DestroyDllInstance");
    ASSERT_TRUE(create && destroy);
    void* plugin = plat::LoadModule((dir.path() / "libBrennic.so").string());
    auto make = plat::ModuleEntryAs<RuleCreateDllInstanceFn>(plugin, "CreateDllInstance");
    ASSERT_TRUE(make);
    // Without a parent widget the entry point is expected to return null rather than a rule.
    EXPECT_EQ(make(L"libBrennic.so", nullptr), nullptr);
    ASSERT_NE(plat::ModuleEntryAs<GetEngineFactoryFn>(plugin, kGetEngineFactoryName), nullptr);

    QWidget parent;
    // The family library was loaded from the build folder, but it is told a path inside the
    // temporary one. The only plug-in there is the copied libBrennic.so, hence exactly one rule in
    // the map.
    const TalveryRuleMap* rules =
        create((dir.path() / "libTalvery.so").wstring(), &parent, &RuleIdOf);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, RULE_UNIT_CONVERSION);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    ASSERT_TRUE(rule->LoadStr(Conversions(5)));
    serialize_utf8 node;
    // The regenerated text, not the original, feeds the engine below, so loading and generating
    // are both exercised on the way.
    ASSERT_TRUE(node.load(rule->GenerateStr()));
    EXPECT_EQ(node.find_child("CORE")->get_value(), "2000");
    iEngine* engine = rule->CreateEngine(&node);
    ASSERT_NE(engine, nullptr);
    // The order matters: the engine goes back to the rule that made it, then the family is shut
    // down, and the modules are released last because the code behind these calls lives in them.
    rule->DestroyEngine(engine);
    destroy();
    plat::ReleaseModule(plugin);
    plat::ReleaseModule(family);
    EXPECT_TRUE(boxes.Entries().empty());
}

TEST(BrennicPlugin, RuleGenRunsAUnitConversionRuleText) {
    TempDir dir("brennic_rule_gen_");
    const std::string path = (dir.path() / "units.rule").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // rule_gen opens it.
    std::ofstream(path, std::ios::binary) << Conversions(30);
    const std::string printed = RunCommand(std::string(VARNEL_BIN_DIR) + "/rule_gen " + path +
                                           " --dup off 2>" + (dir.path() / "err.txt").string());
    // A set folds repeated lines together, so the count of 30 also demands that all lines differ.
    std::set<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    EXPECT_EQ(lines.size(), 30u) << printed;
    for (const std::string& line : lines) {
        const std::wstring text = Utf8ToWide(line);
        const auto tab = text.find(L'\t');
        ASSERT_NE(tab, std::wstring::npos) << line;
        const std::wstring question = text.substr(0, tab), answer = text.substr(tab + 1);
        EXPECT_EQ(CheckAnswer(answer, kMetres, &kMetresCombined), "") << line;
        // The question is the answer with the asked term's values blank.
        const auto eq = answer.find(L'\uFF1D');
        // Must stop here on failure: npos + 1 wraps to 0, and the prefix comparison below would
        // then match two empty strings.
        ASSERT_NE(eq, std::wstring::npos);
        EXPECT_EQ(question.substr(0, eq + 1), answer.substr(0, eq + 1)) << line;
        EXPECT_NE(question.find(L"[___@"), std::wstring::npos) << line;
        // The prefixes match, so eq marks the same place in the question. In
        // 长度#[2@千米]|[345@米]|＝长度#[___@米]| the digits all stand before the sign, and one after it
        // would give the answer away.
        EXPECT_EQ(question.find_first_of(L"0123456789", eq), std::wstring::npos) << line;
    }
}

}  // namespace
