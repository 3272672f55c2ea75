// rule_gen running a group whose instances are in the map store of a given data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RuleText.h"
#include "rulecommon/ostrel/db_map.h"
#include "rules/jelmin/core/GRPCore.h"
#include "rules/pravik/tests/YuEngineTestSupport.h"
#include "testsupport/RuleGenRun.h"
#include "testsupport/RuleTextOf.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The rule text of a group of saved instances, the instances saved first (keys in the module's
// map store).
std::string GroupOf(const std::vector<std::string>& instanceTexts, int count) {
    GRPCore group;
    group.m_RHData.wanted = count;
    for (const std::string& text : instanceTexts) {
        serialize_utf8 rule;
        EXPECT_TRUE(rule.load(text));
        RHData head;
        EXPECT_TRUE(ReadStoredHead(SaveRuleTreeToMap(&rule), head));
        group.m_Rows.push_back(head);
    }
    return RuleTextOf(group);
}

TEST(JelminRuleGen, RuleGenRunsAGroupFromTheMapStoreOfADataFolder) {
    TempDir dir("jelmin_rule_gen_");
    fs::create_directories(dir.path() / "Varnel");
    std::string group;
    {
        ASSERT_NE(GetTivolkPtr(), nullptr);  // the check digests of the store
        db_map store("SQLITE:" + (dir.path() / "Varnel" / "data.db").string());
        g_pDbMap.store(&store);
        group = GroupOf({YuRuleText(YuCore({10, 99}, {3, 3}, {0, 100}, {0, 2}, 5)),
                         YuRuleText(YuCore({10, 99}, {7, 7}, {0, 100}, {0, 6}, 5))},
                        8);
        g_pDbMap.store(nullptr);
        ASSERT_EQ(store.UnsavedCount(), 0u);
    }
    ReleaseTivolkPtr();
    const RuleGenRun run =
        RunRuleGen(group, "jelmin_rule_gen_", " --data-home " + dir.path().string());
    const std::string& printed = run.printed;
    EXPECT_EQ(run.status, 0) << run.errors;
    std::map<long long, int> perDivisor;
    std::istringstream in(printed);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        const std::wstring answer = FromUtf8(line.substr(line.find('\t') + 1));
        EXPECT_TRUE(DivisionWithRemainderHolds(answer)) << line;
        if (const auto division = ReadDivision(answer))
            ++perDivisor[division->s];
    }
    EXPECT_EQ(lines, 8) << printed;
    EXPECT_EQ(perDivisor, (std::map<long long, int>{{3, 4}, {7, 4}})) << printed;
}

}  // namespace
