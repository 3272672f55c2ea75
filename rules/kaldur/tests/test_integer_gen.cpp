// The command-line runner of the integer engine (integer_gen in the program folder), run as
// the user would, on the real service library with its pools and bus.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/tests/ExprOracle.h"
#include "rules/kaldur/tests/EngineTestSupport.h"
#include "testsupport/TempDir.h"

namespace {

// What one run of a tool left behind. The status stays -1 when the tool could not be started or
// did not exit normally, so it cannot be mistaken for one of the statuses 0, 1 and 2.
struct Result {
    int status = -1;
    std::vector<std::string> lines;  // standard output
    std::string errors;              // standard error
};

Result RunTool(const std::string& arguments, const std::string& dir,
               const std::string& tool = "integer_gen") {
    // popen with "r" delivers only standard output, so standard error goes to a file in the test's
    // folder. The next run there overwrites it, which is why it is read before returning.
    const std::string errFile = dir + "/stderr.txt";
    // The shell splits the arguments into words, so one string can hold the path and its options.
    const std::string command =
        std::string(VARNEL_BIN_DIR) + "/" + tool + " " + arguments + " 2>" + errFile;
    Result result;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return result;
    char buffer[4096];
    std::string text;
    // The output is read to its end before pclose waits for the tool, which could otherwise block
    // on a full pipe.
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, n);
    const int status = pclose(out);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        result.lines.push_back(line);
    std::ifstream err(errFile);
    result.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
}

std::string Write(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the text is on file
    // before a tool is given the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

TEST(IntegerGen, PrintsTheProblemsAndTheShortfall) {
    TempDir temp("integer_gen_");
    ZZSCoreRow row;  // ＋ over the final result [0, 2]: six problems
    const std::string path =
        Write(temp.path().string(), "six.rule", RuleText(MakeCore({row}, 1, ZSRange(0, 2))));

    const Result off = RunTool(path + " --dup off", temp.path().string());
    EXPECT_EQ(off.status, 0);
    ASSERT_EQ(off.lines.size(), 6u);
    std::set<std::string> questions;
    for (const std::string& line : off.lines) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        // The tab's position is also the question's length in bytes, so it serves as the length of
        // the answer's prefix.
        questions.insert(line.substr(0, tab));
        // The answer is the question with its value: 1＋1＝ / 1＋1＝2.
        EXPECT_EQ(line.substr(tab + 1, tab), line.substr(0, tab));
    }
    EXPECT_EQ(questions.size(), 6u);
    // The digit stands in a literal of its own because a hex escape takes in all hex digits that
    // follow: "\x896" would be read as one escape.
    EXPECT_NE(off.errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89"
                              "6"),
              std::string::npos)  // 最多只有6
        << off.errors;

    // Without --dup the question stays unanswered and repeats fill the list to 10, so the notice
    // must be absent.
    const Result unanswered = RunTool(path, temp.path().string());
    EXPECT_EQ(unanswered.status, 0);
    EXPECT_EQ(unanswered.lines.size(), 10u);
    EXPECT_EQ(unanswered.errors.find("\xE6\x9C\x80\xE5\xA4\x9A"), std::string::npos);
}

TEST(IntegerGen, ABadRuleTextGivesAMessageAndStatus1) {
    TempDir temp("integer_gen_");
    // Two steps over a row of count 1: the text parses, but the engine refuses it, unlike the
    // garbage below, which does not parse.
    ZZSCore core = MakeCore({Row(gCmd::kAdd, {0, 9}, {0, 9}, {0, 18})}, 2, ZSRange(0, 18));
    const std::string tooManySteps = Write(temp.path().string(), "steps.rule", RuleText(core));
    const Result steps = RunTool(tooManySteps, temp.path().string());
    EXPECT_EQ(steps.status, 1);
    EXPECT_TRUE(steps.lines.empty());
    EXPECT_NE(steps.errors.find("cannot be run"), std::string::npos) << steps.errors;

    const std::string garbage = Write(temp.path().string(), "garbage.rule", "not a rule");
    const Result bad = RunTool(garbage, temp.path().string());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.errors.find("not a rule text"), std::string::npos) << bad.errors;

    EXPECT_EQ(RunTool(temp.path().string() + "/missing.rule", temp.path().string()).status, 1);
    // Bad usage wins over bad content: this text alone gives 1, the unknown --dup value makes it
    // 2.
    EXPECT_EQ(RunTool(garbage + " --dup maybe", temp.path().string()).status, 2);
}

// rule_gen finds the integer rule's plug-in by the head's rule id and prints what integer_gen
// prints for the text; a head naming no plug-in's rule is refused.
TEST(RuleGen, RunsAnIntegerRuleTextAsIntegerGenDoes) {
    TempDir temp("rule_gen_");
    ZZSCore core = MakeCore({ZZSCoreRow()}, 1, ZSRange(0, 2));
    // MakeCore writes 1042 as the rule id. integer_gen ignores it, but rule_gen picks the plug-in
    // by it.
    core.m_RHData.RULE_ID = RULE_INTEGER;
    const std::string path = Write(temp.path().string(), "six.rule", RuleText(core));
    const Result integer = RunTool(path + " --dup off", temp.path().string());
    const Result rule = RunTool(path + " --dup off", temp.path().string(), "rule_gen");
    EXPECT_EQ(rule.status, 0) << rule.errors;
    // The two runs may print in different orders, so lines are compared as multisets, which still
    // count repeats.
    EXPECT_EQ(std::multiset<std::string>(rule.lines.begin(), rule.lines.end()),
              std::multiset<std::string>(integer.lines.begin(), integer.lines.end()));
    EXPECT_EQ(rule.lines.size(), 6u);
    EXPECT_EQ(rule.errors, integer.errors);

    core.m_RHData.RULE_ID = 4242;
    const std::string other = Write(temp.path().string(), "other.rule", RuleText(core));
    const Result none = RunTool(other, temp.path().string(), "rule_gen");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.errors.find("4242"), std::string::npos) << none.errors;
    // A --dup without its value is bad usage and gives 2, although the unknown id alone gives 1.
    EXPECT_EQ(RunTool(other + " --dup", temp.path().string(), "rule_gen").status, 2);
}
