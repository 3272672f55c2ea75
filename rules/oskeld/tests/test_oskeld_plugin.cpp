// The plug-in as the program loads it: libOskeld.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface; and
// rule_gen running formula rule texts headless through its factory, every problem checked by an
// evaluator written apart from the engine.
//
// This test program lives in a folder of its own beside the service library (as the program
// lives beside it), so that the plug-in finds its service library there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/ModuleLoader.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/oskeld/tests/FormulaTestSupport.h"
#include "rules/oskeld/tests/RationalOracle.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// ＋ \uFF0B, － \uFF0D, × \u00D7, ＝ \uFF1D
const std::wstring kAdd = L"\uFF0B";
const std::wstring kMul = L"\u00D7";
const std::wstring kEq = L"\uFF1D";

int RuleIdOf(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

std::string Tree(const std::string& text) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text));
    return root.generate(false);
}

TEST(OskeldPlugin, TheRuleFamilyLoadsTheFormulaRule) {
    plat::MessageBoxRecorder boxes;
    TempDir dir("varnel_oskeld_");
    fs::copy_file(fs::path(VARNEL_BIN_DIR) / "libOskeld.so", dir.path() / "libOskeld.so");
    void* family = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
    auto create = plat::ModuleEntryAs<TalveryCreateFn>(family, "CreateDllInstance");
    auto destroy = plat::ModuleEntryAs<TalveryDestroyFn>(family, "DestroyDllInstance");
    ASSERT_TRUE(create && destroy);
    void* plugin = plat::LoadModule((dir.path() / "libOskeld.so").string());
    auto make = plat::ModuleEntryAs<RuleCreateDllInstanceFn>(plugin, "CreateDllInstance");
    auto unmake = plat::ModuleEntryAs<RuleDestroyDllInstanceFn>(plugin, "DestroyDllInstance");
    ASSERT_TRUE(make && unmake);
    ASSERT_NE(plat::ModuleEntry(plugin, "GetEngineFactory"), nullptr);
    EXPECT_EQ(make(L"libOskeld.so", nullptr), nullptr);  // no parent, no panel
    unmake(nullptr);

    QWidget parent;
    const TalveryRuleMap* rules =
        create((dir.path() / "libTalvery.so").wstring(), &parent, &RuleIdOf);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, RULE_FORMULA);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    EXPECT_EQ(rule->GetRuleIcon(), ICON_FORMULA);
    ASSERT_NE(rule->GetDlgEx(), nullptr);
    EXPECT_EQ(rule->GetDlgEx()->parentWidget(), &parent);

    const std::string text =
        RuleText(L"A" + kAdd + L"B" + kEq + L"C", {RangeRow(L'A', 0, 9), RangeRow(L'B', 0, 9)});
    ASSERT_TRUE(rule->LoadStr(text));
    const std::string saved = rule->GenerateStr();
    EXPECT_EQ(Tree(saved), Tree(text));
    EXPECT_FALSE(rule->LoadStr("not a rule"));
    serialize_utf8 node;
    ASSERT_TRUE(node.load(saved));
    iEngine* engine = rule->CreateEngine(&node);
    ASSERT_NE(engine, nullptr);
    rule->DestroyEngine(engine);

    destroy();
    plat::ReleaseModule(plugin);
    plat::ReleaseModule(family);
    EXPECT_TRUE(boxes.Entries().empty());
}

struct RuleGenRun {
    int status = -1;
    std::vector<std::wstring> questions, answers;
    std::string errors;
};

RuleGenRun RuleGen(const std::string& ruleText, const fs::path& dir) {
    const std::string path = (dir / "formula.rule").string();
    std::ofstream(path, std::ios::binary) << ruleText;
    const std::string command = std::string(VARNEL_BIN_DIR) + "/rule_gen " + path +
                                " --dup off 2>" + (dir / "err.txt").string();
    RuleGenRun run;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return run;
    std::string printed;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        printed.append(buffer, n);
    const int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        run.questions.push_back(Utf8ToWide(line.substr(0, tab)));
        run.answers.push_back(tab == std::string::npos ? L"" : Utf8ToWide(line.substr(tab + 1)));
    }
    std::ifstream err(dir / "err.txt");
    run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

// rule_gen finds the formula rule's plug-in by the head's rule id. Every answer holds by the
// evaluator, the answers are distinct and each question is its answer up to "＝"; over [0, 2]
// the answers are among the sums that brute force finds, each value of A once.
TEST(OskeldPlugin, RuleGenRunsFormulaRuleTexts) {
    TempDir dir("oskeld_rule_gen_");
    std::set<std::wstring> sums;  // every a＋b＝c over [0, 2]
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b)
            sums.insert(std::to_wstring(a) + kAdd + std::to_wstring(b) + kEq +
                        std::to_wstring(a + b));
    const struct {
        std::string text;
        size_t count;
        bool bruteForce;
    } cases[] = {
        {RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                  {RangeRow(L'A', 0, 2), RangeRow(L'B', 0, 2), RangeRow(L'C', 0, 2)}),
         3, true},
        {RuleText(L"(A" + kAdd + L"B)" + kMul + L"C" + kEq + L"D",
                  {RangeRow(L'A', 1, 9), RangeRow(L'B', 1, 9), RangeRow(L'C', 2, 5),
                   RangeRow(L'D', 1, 200)},
                  8),
         8, false},
    };
    for (const auto& c : cases) {
        const RuleGenRun run = RuleGen(c.text, dir.path());
        EXPECT_EQ(run.status, 0) << run.errors;
        ASSERT_EQ(run.answers.size(), c.count) << run.errors;
        std::set<std::wstring> distinct;
        std::set<wchar_t> firstValues;
        for (size_t i = 0; i < run.answers.size(); ++i) {
            const std::wstring& answer = run.answers[i];
            EXPECT_TRUE(RationalOracle::Holds(answer)) << WideToUtf8(answer);
            EXPECT_TRUE(distinct.insert(answer).second) << WideToUtf8(answer);
            const size_t eq = answer.find(L'\uFF1D');
            EXPECT_EQ(run.questions[i].substr(0, eq + 1), answer.substr(0, eq + 1));
            if (c.bruteForce) {
                EXPECT_EQ(sums.count(answer), 1u) << WideToUtf8(answer);
                EXPECT_TRUE(firstValues.insert(answer[0]).second) << WideToUtf8(answer);
            }
        }
        // 最多只有3 when the rule has fewer problems than asked for.
        EXPECT_EQ(run.errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89" +
                                  std::to_string(c.count)) != std::string::npos,
                  c.bruteForce)
            << run.errors;
    }
}

}  // namespace
