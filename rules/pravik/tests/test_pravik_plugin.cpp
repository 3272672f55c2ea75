// The plug-in as the program loads it: libPravik.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface; and
// rule_gen running a remainder rule text headless through its factory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/ModuleLoader.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/pravik/tests/YuEngineTestSupport.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Callback through which the rule family learns a rule's id. The cast holds only for a pointer
// that was an iRule* when it became void*.
int RuleIdOf(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

// Walks the life of a plug-in rule: find it, load a text, make an engine from the saved text, then
// tear everything down in reverse.
TEST(PravikPlugin, TheRuleFamilyLoadsTheRemainderRule) {
    plat::MessageBoxRecorder boxes;
    TempDir dir("varnel_pravik_");
    // The folder holds this one plug-in, which is why exactly one rule is expected below.
    fs::copy_file(fs::path(VARNEL_BIN_DIR) / "libPravik.so", dir.path() / "libPravik.so");
    void* family = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
    auto create = plat::ModuleEntryAs<TalveryCreateFn>(family, "CreateDllInstance");
    auto destroy = plat::ModuleEntryAs<TalveryDestroyFn>(family, "DestroyDllInstance");
    ASSERT_TRUE(create && destroy);
    // A second, direct handle on the plug-in, used to call its entry point without the family; it
    // needs its own release at the end.
    void* plugin = plat::LoadModule((dir.path() / "libPravik.so").string());
    auto make = plat::ModuleEntryAs<RuleCreateDllInstanceFn>(plugin, "CreateDllInstance");
    ASSERT_TRUE(make);
    // Without a parent no rule is made.
    EXPECT_EQ(make(L"libPravik.so", nullptr), nullptr);

    QWidget parent;
    // libTalvery.so was not copied into this folder: the path only tells the family where to look
    // for plug-ins.
    const TalveryRuleMap* rules =
        create((dir.path() / "libTalvery.so").wstring(), &parent, &RuleIdOf);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, 2);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    const std::string text = YuRuleText(YuCore({10, 20}, {3, 3}, {0, 100}, {0, 0}, 12));
    ASSERT_TRUE(rule->LoadStr(text));
    serialize_utf8 node;
    // The engine is fed what GenerateStr gives back, not the text put in, so loading, checking and
    // saving are covered too.
    ASSERT_TRUE(node.load(rule->GenerateStr()));
    iEngine* engine = rule->CreateEngine(&node);
    ASSERT_NE(engine, nullptr);
    // The engine goes back through the rule that made it, so this must come before destroy() ends
    // the rule.
    rule->DestroyEngine(engine);
    // The rules must go while the modules are still loaded, because their destructors are code
    // inside libPravik.so, and while parent still exists.
    destroy();
    plat::ReleaseModule(plugin);
    plat::ReleaseModule(family);
    EXPECT_TRUE(boxes.Entries().empty());
}

TEST(PravikPlugin, RuleGenRunsARemainderRuleText) {
    TempDir dir("pravik_rule_gen_");
    const std::string path = (dir.path() / "yu.rule").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // rule_gen opens it.
    std::ofstream(path, std::ios::binary)
        << YuRuleText(YuCore({10, 20}, {3, 3}, {0, 100}, {0, 0}, 12));
    // popen reads only standard output, so the notices on standard error go to a file that is read
    // afterwards.
    const std::string command = std::string(VARNEL_BIN_DIR) + "/rule_gen " + path +
                                " --dup off 2>" + (dir.path() / "err.txt").string();
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        printed.append(buffer, n);
    // pclose waits for the program to end, which also makes err.txt complete. Getting fewer
    // problems than asked for is still exit status 0.
    EXPECT_EQ(WEXITSTATUS(pclose(out)), 0);
    // A set, because the order of the generated problems is not fixed.
    std::set<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    // 12, 15 and 18 divided by 3, in the default layout (UTF-8).
    const std::string tail = "\xEF\xBC\x9D(   )\xE2\x80\xA6\xE2\x80\xA6(   )\t";
    // Each line is question, tab, answer. The literals are split before a digit because a hex
    // escape takes every hex digit after it: "\xB7" followed directly by 3 would be read as one
    // escape.
    EXPECT_EQ(lines, (std::set<std::string>{"12\xC3\xB7"
                                            "3" +
                                                tail +
                                                "12\xC3\xB7"
                                                "3\xEF\xBC\x9D"
                                                "4\xE2\x80\xA6\xE2\x80\xA6"
                                                "0",
                                            "15\xC3\xB7"
                                            "3" +
                                                tail +
                                                "15\xC3\xB7"
                                                "3\xEF\xBC\x9D"
                                                "5\xE2\x80\xA6\xE2\x80\xA6"
                                                "0",
                                            "18\xC3\xB7"
                                            "3" +
                                                tail +
                                                "18\xC3\xB7"
                                                "3\xEF\xBC\x9D"
                                                "6\xE2\x80\xA6\xE2\x80\xA6"
                                                "0"}))
        << printed;
    std::ifstream err(dir.path() / "err.txt");
    const std::string errors((std::istreambuf_iterator<char>(err)),
                             std::istreambuf_iterator<char>());
    // Twelve problems are asked for, but from 10 to 20 only 12, 15 and 18 divide by 3 without
    // remainder, so the shortfall notice names 3.
    EXPECT_NE(errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89"
                          "3"),
              std::string::npos)
        << errors;  // 最多只有3
}

}  // namespace
