/*
 * Tests of the rule helpers: the operator table, a record's check and rewrite of its CORE node,
 * the limits on the problem count, and the two text functions. The fixture puts a recorder in the
 * place of the global Tivolk service, so a test can read back the diagnostics and notices that a
 * call sent. Comparing the whole recorded list checks the texts, their number and their order at
 * once. The TextOps tests need no service and run without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/TextOps.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulecommon/plugin/iCore.h"
#include "testsupport/NoticeRecorder.h"

namespace {

// The binding is global, so TearDown takes it back before service_ is destroyed; a pointer left
// behind would dangle. gtest builds a new fixture for each test, which is why the recorder starts
// empty.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override { SetTivolkPtr(nullptr); }
    NoticeRecorder service_;
};

// A record that writes one pair, or throws as a record with an invalid range does.
class SampleCore : public iCore {
public:
    SampleCore() : iCore(1042) {}
    void Generate(serialize_utf8* node) const override {
        if (!node)
            return;
        // Thrown before the first set_attr, and as an int, the type that the update_sz test
        // expects to come through.
        if (fail)
            throw 713055;
        // A node's value is the attribute that bears the node's own name, so CORE written on a
        // CORE node is what get_value gives back as 1042.
        node->set_attr("CORE", "1042");
        node->set_attr("K", "v");
    }
    bool Load(serialize_utf8* node) override { return check_sz(node); }
    bool fail = false;
};

}  // namespace

TEST_F(PluginTest, OperatorTableBothWaysWithPrecedenceClasses) {
    struct Row {
        int op;
        wchar_t symbol;
        int precedence;
    };
    const Row rows[] = {
        {8, L'\uFF1D', 8},     {9, L'\u2260', 8},     {10, L'\uFF1C', 8},  {11, L'\u2264', 8},
        {12, L'\uFF1E', 8},    {13, L'\u2265', 8},    {16, L'\uFF0B', 16}, {17, L'\uFF0D', 16},
        {256, L'\u00D7', 256}, {257, L'\u00F7', 256},
    };
    // ＋ (16) and － (17) share class 16, × (256) and ÷ (257) share 256, and the relations 8 to 13
    // share 8.
    for (const Row& r : rows) {
        EXPECT_EQ(gCmd::GetSymbolByOpeValue(r.op), r.symbol) << r.op;
        EXPECT_EQ(gCmd::GetOpeValueBySymbol(r.symbol), r.op) << r.op;
        EXPECT_EQ(gCmd::GetPrecedenceClass(r.op), r.precedence) << r.op;
    }
    EXPECT_TRUE(service_.diagnostics.empty());

    // Unknown entries: one diagnostic each, 无 and 0.
    EXPECT_EQ(gCmd::GetSymbolByOpeValue(18), L'\u65E0');
    // The ASCII plus is not the full-width ＋ (U+FF0B) of the table, so it counts as unknown.
    EXPECT_EQ(gCmd::GetOpeValueBySymbol(L'+'), 0);
    EXPECT_EQ(service_.diagnostics,
              (std::vector<std::string>{"[iFirst::gCmd::GetSymbolByOpeValue:137]-[0]",
                                        "[iFirst.cpp::gCmd::GetOpeValueBySymbol:46]-[0]"}));
}

TEST_F(PluginTest, CheckSzNamesTheFailedCondition) {
    SampleCore core;
    struct Case {
        const char* name;  // null: no node
        const char* value;
        bool ok;
        const char* diagnostic;
    };
    const Case cases[] = {
        {"CORE", "1042", true, nullptr},
        {"CORE", "1042x", true, nullptr},  // leading digits count, as atoi reads them
        {nullptr, "", false, "[iCore::iCore::check_sz:1093]-[(sz_core == NULL)]"},
        {"RULE", "1042", false,
         "[iCore::iCore::check_sz:1094]-[(sz_core->get_name() != \"CORE\")]"},
        {"CORE", "1095", false,
         "[iCore::iCore::check_sz:1095]-[(atoi(sz_core->get_value().c_str()) != m_CoreType)]"},
        {"CORE", "", false,
         "[iCore::iCore::check_sz:1095]-[(atoi(sz_core->get_value().c_str()) != m_CoreType)]"},
        {"CORE", "99999999999", false,
         "[iCore::iCore::check_sz:1095]-[(atoi(sz_core->get_value().c_str()) != m_CoreType)]"},
    };
    // One recorder serves the whole loop, so it is cleared for each case. A null name still builds
    // a node, called X, but check_sz then gets a null pointer.
    for (const Case& c : cases) {
        service_.diagnostics.clear();
        serialize_utf8 node(c.name ? c.name : "X");
        node.set_attr(node.get_name(), c.value);
        EXPECT_EQ(core.check_sz(c.name ? &node : nullptr), c.ok) << c.value;
        EXPECT_EQ(service_.diagnostics, c.diagnostic ? std::vector<std::string>{c.diagnostic}
                                                     : std::vector<std::string>{})
            << c.value;
    }
}

TEST_F(PluginTest, UpdateSzReplacesEveryCoreAndKeepsTheRuleWhenTheRecordThrows) {
    serialize_utf8 rule("RULE");
    rule.add_child("RH");
    rule.add_child("CORE")->set_attr("OLD", "1");
    rule.add_child("CORE");
    SampleCore core;
    ASSERT_TRUE(core.update_sz(&rule));
    // ASSERT ends the test on a wrong count, as children()[1] is read below. RH keeps its place,
    // the two old CORE nodes make room for one, and the empty OLD shows that nothing of the first
    // was carried over.
    ASSERT_EQ(rule.children().size(), 2u);
    EXPECT_EQ(rule.children()[0]->get_name(), "RH");
    const serialize_utf8* written = rule.children()[1];
    EXPECT_EQ(written->get_name(), "CORE");
    EXPECT_EQ(written->get_value(), "1042");
    EXPECT_EQ(written->get_attr("K"), "v");
    EXPECT_EQ(written->get_attr("OLD"), "");

    // The rule is compared as serialized text, so a CORE removed, added or half written before the
    // exception would show.
    const std::string before = rule.generate();
    core.fail = true;
    EXPECT_THROW(core.update_sz(&rule), int);
    EXPECT_EQ(rule.generate(), before);

    EXPECT_TRUE(service_.diagnostics.empty());
    EXPECT_FALSE(core.update_sz(nullptr));
    EXPECT_EQ(service_.diagnostics,
              std::vector<std::string>{"[iCore::iCore::update_sz:1078]-[(head_sz == NULL)]"});
}

TEST_F(PluginTest, GenerateCountOneTo200) {
    const std::wstring zero =
        L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u4E3A0\uFF01";  // 出题数量不能为0！
    // 出题数量不能超过200道！
    const std::wstring above = L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u8D85\u8FC7200\u9053\uFF01";
    struct Case {
        int count;
        bool ok;
        std::wstring notice;
    };
    // Both limits are tried, and a value beyond each. -1 gets the text for too many, not the one
    // for zero.
    const Case cases[] = {{RHData::kMinWanted, true, L""},
                          {RHData::kMaxWanted, true, L""},
                          {12, true, L""},
                          {0, false, zero},
                          {RHData::kMaxWanted + 1, false, above},
                          {-1, false, above}};
    for (const Case& c : cases) {
        service_.notices.clear();
        RHData head;
        head.wanted = c.count;
        EXPECT_EQ(CheckGenerateCount(head), c.ok) << c.count;
        EXPECT_EQ(service_.notices,
                  c.ok ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.notice})
            << c.count;
    }
}

TEST(TextOps, WrapInBracketsTakesTheNextLargerKind) {
    // [(1＋2)×3－4]÷5 -> {[(1＋2)×3－4]÷5}
    EXPECT_EQ(WrapInBrackets(L"[(1\uFF0B2)\u00D73\uFF0D4]\u00F75"),
              L"{[(1\uFF0B2)\u00D73\uFF0D4]\u00F75}");
    // The largest pair already in the text decides: none gives ( ), then come [ ], { } and 〖 〗.
    EXPECT_EQ(WrapInBrackets(L"1\uFF0B2"), L"(1\uFF0B2)");
    EXPECT_EQ(WrapInBrackets(L"(1\uFF0B2)\u00D73"), L"[(1\uFF0B2)\u00D73]");
    EXPECT_EQ(WrapInBrackets(L"{[(1)]}"), L"\u3016{[(1)]}\u3017");
}

TEST(TextOps, SplitStringKeepsEmptyPiecesButNoEmptyRest) {
    using Pieces = std::vector<std::wstring>;
    struct Case {
        std::wstring text;
        std::wstring separator;
        Pieces pieces;
    };
    // A separator at the end closes the last piece and adds none, while one at the start, or a
    // doubled one, gives an empty piece. An empty separator leaves the text uncut.
    const Case cases[] = {
        {L"3\uFF0B;\uFF0B4;", L";", {L"3\uFF0B", L"\uFF0B4"}},
        {L"a;;b", L";", {L"a", L"", L"b"}},
        {L";a", L";", {L"", L"a"}},
        {L"abc", L";", {L"abc"}},
        {L"", L";", {}},
        {L"a<>b<>", L"<>", {L"a", L"b"}},
        {L"ab", L"", {L"ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, c.separator), c.pieces);
}
