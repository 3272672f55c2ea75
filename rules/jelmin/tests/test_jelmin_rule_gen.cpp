// rule_gen running a group whose instances are in the map store of a given data folder (named
// by an absolute or a relative path), or carried by the rule file 导出规则 writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "rulecommon/ostrel/db_map.h"
#include "rules/jelmin/core/GRPCore.h"
#include "rules/pravik/tests/YuEngineTestSupport.h"
#include "testsupport/RuleGenRun.h"
#include "testsupport/RuleTextOf.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A group of two saved remainder rules (divisors 3 and 7) asking for 8 problems, saved in the
// map store of the data folder home/Varnel/data.db; and the rule file 导出规则 writes of it:
// the group's text with the stored texts its rows touch (GRPDlg::TouchKey), enciphered.
class JelminRuleGen : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.path() / "Varnel");
        ASSERT_NE(GetTivolkPtr(), nullptr);  // the check digests of the store
        {
            db_map store("SQLITE:" + Db().string());
            g_pDbMap.store(&store);
            GRPCore group;
            group.m_RHData.wanted = 8;
            for (const std::string& text :
                 {YuRuleText(YuCore({10, 99}, {3, 3}, {0, 100}, {0, 2}, 5)),
                  YuRuleText(YuCore({10, 99}, {7, 7}, {0, 100}, {0, 6}, 5))}) {
                serialize_utf8 rule;
                ASSERT_TRUE(rule.load(text));
                RHData head;
                ASSERT_TRUE(ReadStoredHead(SaveRuleTreeToMap(&rule), head));
                group.m_Rows.push_back(head);
            }
            groupText = RuleTextOf(group);
            std::set<std::string> keys;
            group.TouchRowKeys(keys);
            std::vector<std::string> subRules;
            for (const std::string& key : keys)
                subRules.push_back(ReadFromMap(key));
            ASSERT_EQ(subRules.size(), 4u);  // two heads, two cores
            ruleFile = EncryptRuleText(rule_export::Make(groupText, subRules));
            g_pDbMap.store(nullptr);
            ASSERT_EQ(store.UnsavedCount(), 0u);
        }
        ReleaseTivolkPtr();
        savedDb = ReadWholeFile(Db());
    }

    fs::path Db() const { return home.path() / "Varnel" / "data.db"; }

    // The run printed the group's 8 problems, 4 of each divisor.
    static void ExpectTheGroupsProblems(const RuleGenRun& run) {
        EXPECT_EQ(run.status, 0) << run.errors;
        std::map<long long, int> perDivisor;
        std::istringstream in(run.printed);
        int lines = 0;
        for (std::string line; std::getline(in, line); ++lines) {
            const std::wstring answer = FromUtf8(line.substr(line.find('\t') + 1));
            EXPECT_TRUE(DivisionWithRemainderHolds(answer)) << line;
            if (const auto division = ReadDivision(answer))
                ++perDivisor[division->s];
        }
        EXPECT_EQ(lines, 8) << run.printed;
        EXPECT_EQ(perDivisor, (std::map<long long, int>{{3, 4}, {7, 4}})) << run.printed;
    }

    TempDir home{"jelmin_rule_gen_"};
    std::string groupText, ruleFile, savedDb;
};

TEST_F(JelminRuleGen, RunsAGroupFromTheMapStoreOfADataFolderNamedAbsoluteOrRelative) {
    struct Case {
        const char* name;
        std::string dataHome;
        fs::path workingFolder;
    };
    const Case cases[] = {
        {"absolute", home.path().string(), {}},
        {"relative to the current folder", ".", home.path()},
        {"relative, through a sub-folder", "Varnel/..", home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheGroupsProblems(RunRuleGen(groupText, "jelmin_rule_gen_",
                                           " --data-home " + c.dataHome, c.workingFolder));
    }
    EXPECT_EQ(RunRuleGen(groupText, "jelmin_rule_gen_", " --data-home ''").status, 2);
}

// The rule file carries the group's sub-rules: they are what the group reads, from no data
// folder, and no data.db is written (neither an empty data folder nor the one holding them).
TEST_F(JelminRuleGen, RunsTheRuleFileThatExportRulesWritesWithTheSubRulesItCarries) {
    TempDir empty("jelmin_rule_gen_empty_");
    ExpectTheGroupsProblems(
        RunRuleGen(ruleFile, "jelmin_rule_gen_", " --data-home " + empty.path().string()));
    EXPECT_TRUE(fs::is_empty(empty.path()));
    ExpectTheGroupsProblems(
        RunRuleGen(ruleFile, "jelmin_rule_gen_", " --data-home " + home.path().string()));
    EXPECT_EQ(ReadWholeFile(Db()), savedDb);

    // A rule file past a bound is refused with the bound it passed (the sub-rule named), and
    // bytes that are neither form are refused.
    struct Case {
        std::string file;
        const char* said;
    };
    const Case cases[] = {
        {rule_export::Make(groupText, {"short"}),
         "SubRule_0 of the rule file is shorter than 8 bytes"},
        {rule_export::Make(groupText,
                           {"a sub-rule text", std::string(rule_export::kMaxSubRule + 1, 'x')}),
         "SubRule_1 of the rule file is larger than 1 MB"},
        {rule_export::Make(groupText,
                           std::vector<std::string>(rule_export::kMaxSubRules + 1, "8 bytes.")),
         "holds more than 3000 sub-rules"},
    };
    for (const Case& c : cases) {
        const RuleGenRun bad = RunRuleGen(EncryptRuleText(c.file), "jelmin_rule_gen_");
        EXPECT_EQ(bad.status, 1) << c.said;
        EXPECT_NE(bad.errors.find(c.said), std::string::npos) << bad.errors;
    }
    const RuleGenRun neither = RunRuleGen(std::string(16, 'x'), "jelmin_rule_gen_");
    EXPECT_EQ(neither.status, 1);
    EXPECT_TRUE(neither.printed.empty());
    EXPECT_NE(neither.errors.find("not a rule text"), std::string::npos) << neither.errors;
}

}  // namespace
