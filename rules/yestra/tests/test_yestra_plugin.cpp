// The plug-in as the program loads it: libYestra.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface; and
// rule_gen running a comparison rule text headless through its factory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "foundation/serialize_utf8.h"
#include "platform/base/ModuleLoader.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/yestra/ZZSBiCore.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

int RuleIdOf(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

// Bare numbers 0 to 2 on both sides, only equal: three problems can exist.
std::string EqualRuleText(int wanted) {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = 3;
    core.m_RHData.wanted = wanted;
    core.m_Left.m_DisResult = {0, 2};
    core.m_Right.m_DisResult = {0, 2};
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

TEST(YestraPlugin, TheRuleFamilyLoadsTheComparisonRule) {
    plat::MessageBoxRecorder boxes;
    TempDir dir("varnel_yestra_");
    fs::copy_file(fs::path(VARNEL_BIN_DIR) / "libYestra.so", dir.path() / "libYestra.so");
    void* family = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
    auto create = plat::ModuleEntryAs<TalveryCreateFn>(family, "CreateDllInstance");
    auto destroy = plat::ModuleEntryAs<TalveryDestroyFn>(family, "DestroyDllInstance");
    ASSERT_TRUE(create && destroy);
    void* plugin = plat::LoadModule((dir.path() / "libYestra.so").string());
    auto make = plat::ModuleEntryAs<RuleCreateDllInstanceFn>(plugin, "CreateDllInstance");
    ASSERT_TRUE(make);
    EXPECT_EQ(make(L"libYestra.so", nullptr), nullptr);

    QWidget parent;
    const TalveryRuleMap* rules =
        create((dir.path() / "libTalvery.so").wstring(), &parent, &RuleIdOf);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, 3);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    ASSERT_TRUE(rule->LoadStr(EqualRuleText(12)));
    serialize_utf8 node;
    ASSERT_TRUE(node.load(rule->GenerateStr()));
    iEngine* engine = rule->CreateEngine(&node);
    ASSERT_NE(engine, nullptr);
    rule->DestroyEngine(engine);
    destroy();
    plat::ReleaseModule(plugin);
    plat::ReleaseModule(family);
    EXPECT_TRUE(boxes.Entries().empty());
}

TEST(YestraPlugin, RuleGenRunsAComparisonRuleText) {
    TempDir dir("yestra_rule_gen_");
    const std::string path = (dir.path() / "bi.rule").string();
    std::ofstream(path, std::ios::binary) << EqualRuleText(12);
    const std::string command = std::string(VARNEL_BIN_DIR) + "/rule_gen " + path +
                                " --dup off 2>" + (dir.path() / "err.txt").string();
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        printed.append(buffer, n);
    EXPECT_EQ(WEXITSTATUS(pclose(out)), 0);
    std::set<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    const std::string circle = "\xE2\x97\x8B", equals = "\xEF\xBC\x9D";  // ○ ＝
    std::set<std::string> expected;
    for (const char* n : {"0", "1", "2"})
        expected.insert(std::string(n) + circle + n + "\t" + n + equals + n);
    EXPECT_EQ(lines, expected) << printed;
    std::ifstream err(dir.path() / "err.txt");
    const std::string errors((std::istreambuf_iterator<char>(err)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89"
                          "3"),
              std::string::npos)
        << errors;  // 最多只有3
}

}  // namespace
