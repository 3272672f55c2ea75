/*
 * Checks the integer rule's settings record: its default text, its way through a node and back,
 * what a load accepts, and which notice a bad setting brings. Records are mostly compared by the
 * text they generate, so one comparison covers the fields that reach the text. The refusal and
 * check tests walk tables in which a case edits a valid node or a fresh record and names the one
 * notice expected, or none. Notices and diagnostics gather in the fixture and must be taken or
 * cleared between cases, or one case would be charged with another's.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rules/kaldur/core/ZZSCore.h"

namespace {

// clang-format off
// One pair of the text form: 0xFE name 0xFF 0xFE value 0xFF.
#define PAIR(name, value) "\xFE" name "\xFF" "\xFE" value "\xFF"

// The default record's "CORE" node, written without noise.
const std::string kDefaultCoreText =
    "\xFE" PAIR("CORE", "1042")
        "\xFE" PAIR("ADVANCE", "") PAIR("SBRACKET", "0") PAIR("MBRACKET", "0")
            PAIR("BBRACKET", "0") "\xFF"
        "\xFE" PAIR("RESULT", "") PAIR("STEP", "0")
            "\xFE" PAIR("DISRESULT", "") PAIR("F", "0") PAIR("T", "100") PAIR("FT", "") "\xFF"
            "\xFE" PAIR("YOUHUA", "") PAIR("A0", "0") PAIR("0A", "0") PAIR("S0", "0")
                PAIR("M1", "0") PAIR("1M", "0") PAIR("D1", "0") PAIR("M0", "0") PAIR("0M", "0")
                PAIR("0D", "0") PAIR("E0", "0") PAIR("FM1", "0") PAIR("FZ0", "0")
                PAIR("PX", "0") PAIR("MX", "0") PAIR("SX", "0") PAIR("DX", "0")
                PAIR("X2F", "0") PAIR("F2X", "0") PAIR("X3F", "0") PAIR("F3X", "0") "\xFF"
        "\xFF"
    "\xFF";

#undef PAIR
// clang-format on

std::string CoreText(const ZZSCore& core) {
    // A field that Generate does not write cannot show up in this text, so equal texts prove
    // nothing about such a field.
    serialize_utf8 node("CORE");
    core.Generate(&node);
    return node.generate();
}

// 总的计算步数(不应大于各步数总和)
const std::wstring kStepsLabel =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570(\u4E0D\u5E94\u5927\u4E8E\u5404\u6B65\u6570\u603B\u548C)";
const std::wstring kResultLabel = L"[\u7ED3\u679C]-\u53D6\u503C";  // [结果]-取值
// 请检查[结果]范围(应至少与一个运算结果取值有交集)
const std::wstring kResultUnmet =
    L"\u8BF7\u68C0\u67E5[\u7ED3\u679C]\u8303\u56F4(\u5E94\u81F3\u5C11\u4E0E\u4E00\u4E2A\u8FD0"
    L"\u7B97\u7ED3\u679C\u53D6\u503C\u6709\u4EA4\u96C6)";
// 总的计算步数不应该超过10步
const std::wstring kTooManySteps =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570\u4E0D\u5E94\u8BE5\u8D85\u8FC710\u6B65";
// 列竖式题目不能 > 2步运算！
const std::wstring kColumnSteps =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u4E0D\u80FD > 2\u6B65\u8FD0\u7B97\uFF01";
// 列竖式题目不能有括号！
const std::wstring kColumnBrackets =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u4E0D\u80FD\u6709\u62EC\u53F7\uFF01";
// 列竖式题目含有 除法运算 只能是 单步运算！
const std::wstring kColumnDivision =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u542B\u6709 \u9664\u6CD5\u8FD0\u7B97 \u53EA\u80FD\u662F "
    L"\u5355\u6B65\u8FD0\u7B97\uFF01";
// 列竖式题目含有 乘法运算 不能跟加法或减法混合！
const std::wstring kColumnMixed =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u542B\u6709 \u4E58\u6CD5\u8FD0\u7B97 \u4E0D\u80FD\u8DDF"
    L"\u52A0\u6CD5\u6216\u51CF\u6CD5\u6DF7\u5408\uFF01";
// 填数字题目不能 > 3步运算！
const std::wstring kFillSteps =
    L"\u586B\u6570\u5B57\u9898\u76EE\u4E0D\u80FD > 3\u6B65\u8FD0\u7B97\uFF01";
// [ ] 个数应该不多于 ( ) 个数！
const std::wstring kBracketOrder =
    L"[ ] \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E ( ) \u4E2A\u6570\uFF01";
// 请检查括号个数太多！（相对于总计算步数）
const std::wstring kBracketSteps =
    L"\u8BF7\u68C0\u67E5\u62EC\u53F7\u4E2A\u6570\u592A\u591A\uFF01\uFF08\u76F8\u5BF9\u4E8E"
    L"\u603B\u8BA1\u7B97\u6B65\u6570\uFF09";
const std::wstring kCountZero =
    L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u4E3A0\uFF01";  // 出题数量不能为0！
const std::wstring kDivisorZero =
    L"\u9664\u6570\u4E0D\u5E94\u8BE5\u7B49\u4E8E0";  // 除数不应该等于0

// A row of the operation with its default ranges (every one following the final result; a
// divisor from 1) and the given count.
ZZSCoreRow Op(int op, int count = 1, bool enabled = true) {
    ZZSCoreRow row;
    row.m_nOpe = op;
    // A division row needs its own divisor range: with the row's default range Check refuses it,
    // as the "divisor from 0" case shows.
    if (op == gCmd::kDiv)
        row.DR = ZSRange(1, 100);
    row.m_nCount = count;
    row.m_bEnabled = enabled;
    return row;
}

// Sets the rows and the total steps.
std::function<void(ZZSCore&)> Rows(std::vector<ZZSCoreRow> rows, int steps) {
    // The rows and the step count are captured by value, because the returned function runs long
    // after the arguments of this call are gone. Brackets, final range and problem type keep
    // whatever the record already has, so a case can set them before or after this call.
    return [rows, steps](ZZSCore& c) {
        c.m_vecRows = rows;
        c.m_nStep = steps;
    };
}

}  // namespace

// The base fixture supplies TakeNotices for what the user would be shown and service_ for the
// diagnostics.
class ZZSCoreTest : public WithNotices {};

TEST_F(ZZSCoreTest, DefaultRecordAndItsCoreTextByteForByte) {
    const ZZSCore core;
    EXPECT_EQ(core.m_CoreType, 1042);
    EXPECT_EQ(core.m_RHData.RULE_NAME, L"\u6574\u6570\u56DB\u5219\u8FD0\u7B97");  // 整数四则运算
    const TiTypeOffer& offer = core.m_RHData.TT.m_offer;
    EXPECT_TRUE(offer.normal && offer.column && offer.equation && offer.fillDigits);
    // 511 is 0x1FF, the nine lowest bits. The mask does not shorten the saved text: all 20
    // switches are written in the default text, each as 0.
    EXPECT_EQ(core.m_YouHua.m_mask, 511u);
    EXPECT_EQ(CoreText(core), kDefaultCoreText);
    // A fresh record has no rows and 0 steps, and that already passes, so a case in the check
    // table that changes one setting fails for that setting alone.
    EXPECT_TRUE(core.Check());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ZZSCoreTest, NodeFormRoundTrips) {
    ZZSCore core;
    // The second row is disabled on purpose: it has to survive saving with its count of 3 and its
    // disabled state, not be dropped.
    core.m_vecRows = {Op(gCmd::kSub, 2), Op(gCmd::kDiv, 3, false)};
    core.m_vecRows[0].MV = ZSRange(-5, 70);
    core.m_vecRows[0].MV_A = false;
    core.m_DisResult = ZSRange(3, 90);
    // The filter text is set after the range is assigned, since assigning a whole new ZSRange
    // would replace the filter along with the bounds.
    core.m_DisResult.SetFilterText("0_1023;1_2;");
    core.m_nStep = 2;
    core.m_Bracket.m_small = 1;
    core.m_YouHua.Set(YouHuaSt::kA0, 1);
    core.m_YouHua.Set(YouHuaSt::k0D, 1);

    serialize_utf8 rule("RULE");
    // The record goes into a rule node as its "CORE" child, the same child that is looked up after
    // the text is read back.
    ASSERT_TRUE(core.update_sz(&rule));
    serialize_utf8 back;
    ASSERT_TRUE(back.load(rule.generate(true)));  // the noise item is dropped on reading
    ZZSCore loaded;
    ASSERT_TRUE(loaded.Load(back.find_child("CORE")));
    EXPECT_EQ(CoreText(loaded), CoreText(core));
    ASSERT_EQ(loaded.m_vecRows.size(), 2u);
    EXPECT_EQ(loaded.m_vecRows[1].m_nCount, 3);
    EXPECT_FALSE(loaded.m_vecRows[1].m_bEnabled);
    EXPECT_EQ(loaded.m_DisResult.GetFilterText(), "0_1023;1_2;");
    EXPECT_TRUE(loaded.m_YouHua.IsOn(YouHuaSt::k0D));

    // Writing into a used node replaces what it held.
    serialize_utf8 node("CORE");
    // The first write leaves two rows in the node and the second has one row to write. If old
    // children were kept, the node would end with three rows and differ from a text generated into
    // a new node.
    loaded.Generate(&node);
    loaded.m_vecRows.pop_back();
    loaded.Generate(&node);
    EXPECT_EQ(node.generate(), CoreText(loaded));
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ZZSCoreTest, LoadKeepsOrClearsWhatIsMissing) {
    ZZSCore core;
    // Both values differ from the defaults before the load, so a value that stays can be told from
    // one that is reset.
    core.m_DisResult = ZSRange(5, 6);
    core.m_YouHua.Set(YouHuaSt::kM1, 1);
    serialize_utf8 node("CORE");
    node.set_attr("CORE", "1042");
    // "ADVANCE" and "RESULT" have to be present even when they hold nothing more; the refusal
    // table below removes each in turn.
    node.add_child("ADVANCE");
    node.add_child("RESULT")->set_attr("STEP", "3");
    ASSERT_TRUE(core.Load(&node));
    EXPECT_EQ(core.m_DisResult.m_from, 5);            // no "DISRESULT": the range stays
    EXPECT_FALSE(core.m_YouHua.IsOn(YouHuaSt::kM1));  // no "YOUHUA": every switch off
    // Clearing the switches must leave the mask alone, as it says which options this rule offers
    // and is not part of the stored settings.
    EXPECT_EQ(core.m_YouHua.m_mask, 511u);
    EXPECT_EQ(core.m_nStep, 3);
}

TEST_F(ZZSCoreTest, LoadRefusesAndChangesNothing) {
    // Each case edits a valid "CORE" text of one enabled row before it is loaded.
    struct Case {
        const char* what;
        std::function<void(serialize_utf8&)> edit;
        std::wstring notice;  // empty: refused without a notice
        // True when the refusal is reported to the service as a diagnostic. A case may have
        // neither notice nor diagnostic, as with a missing "ADVANCE".
        bool diagnostic = false;
    };
    // The table's lambdas hold this helper by reference, so it has to stay in scope until the loop
    // below is done.
    auto result = [](serialize_utf8& core) { return core.find_child("RESULT"); };
    const Case cases[] = {
        {"another core type", [](serialize_utf8& c) { c.set_attr("CORE", "1043"); }, L"", true},
        {"no ADVANCE", [](serialize_utf8& c) { c.remove_children("ADVANCE"); }, L""},
        {"no RESULT", [](serialize_utf8& c) { c.remove_children("RESULT"); }, L""},
        {"21 rows",
         [](serialize_utf8& c) {
             // The row already there plus 20 copies makes 21.
             for (int i = 0; i < 20; ++i)
                 c.add_child_copy(c.find_child("ROW"));
         },
         kTooManyRowsNotice},
        {"a row count of 11", [](serialize_utf8& c) { c.find_child("ROW")->set_attr("S", "-11"); },
         RowCountNotice(1)},
        {"a row bound beyond int",
         [](serialize_utf8& c) {
             // 2147483648 is INT_MAX + 1, the smallest positive value an int cannot hold, so a
             // reader that wrapped or cut it would be caught.
             c.find_child("ROW")->find_child("DR")->set_attr("T", "2147483648");
         },
         RowRangeNotice(1)},
        {"an inverted final range",
         [&](serialize_utf8& c) { result(c)->find_child("DISRESULT")->set_attr("F", "101"); },
         RangeNotice(kResultLabel)},
        {"steps 11", [&](serialize_utf8& c) { result(c)->set_attr("STEP", "11"); }, kTooManySteps},
        {"steps beyond int", [&](serialize_utf8& c) { result(c)->set_attr("STEP", "99999999999"); },
         kTooManySteps},
        {"negative steps", [&](serialize_utf8& c) { result(c)->set_attr("STEP", "-1"); },
         RangeNotice(kStepsLabel)},
    };
    // This record is valid as it stands, so the edit is the sole cause of a refusal.
    ZZSCore source;
    source.m_vecRows = {Op(gCmd::kAdd)};
    source.m_nStep = 1;
    for (const Case& c : cases) {
        serialize_utf8 node("CORE");
        source.Generate(&node);
        c.edit(node);
        ZZSCore core;
        // The target differs from the source in operation, count and steps. A load that copied
        // even one of them before refusing would change the text compared below.
        core.m_vecRows = {Op(gCmd::kMul, 4)};
        core.m_nStep = 4;
        const std::string before = CoreText(core);
        EXPECT_FALSE(core.Load(&node)) << c.what;
        EXPECT_EQ(CoreText(core), before) << c.what;
        EXPECT_EQ(TakeNotices(), c.notice.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{c.notice})
            << c.what;
        EXPECT_EQ(service_.diagnostics.size(), c.diagnostic ? 1u : 0u) << c.what;
        // Without this, the next case would count this case's diagnostic as its own.
        service_.diagnostics.clear();
    }
    ZZSCore core;
    // A null node is refused like a wrong core type, with one diagnostic and no crash.
    EXPECT_FALSE(core.Load(nullptr));
    EXPECT_EQ(service_.diagnostics.size(), 1u);
    service_.diagnostics.clear();
}

// A setup should break just one rule, or break it ahead of the others, because Check stops at the
// first failure and gives a single notice. A new rule placed earlier in Check can therefore change
// which text a case gets.
TEST_F(ZZSCoreTest, CheckReportsTheFirstFailureByItsText) {
    struct Case {
        const char* what;
        std::function<void(ZZSCore&)> setup;
        std::wstring notice;  // empty: the settings pass
    };
    // The result range 200 to 300 shares nothing with the default final range 0 to 100. With MV_A
    // set the result follows the final range instead and these bounds no longer matter, so the
    // same row passes.
    auto unmetRow = [](bool follows) {
        ZZSCoreRow row = Op(gCmd::kAdd);
        row.MV = ZSRange(200, 300);
        row.MV_A = follows;
        return row;
    };
    const Case cases[] = {
        {"one row, one step", Rows({Op(gCmd::kAdd)}, 1), L""},
        {"steps 0 and no rows", Rows({}, 0), L""},
        {"rows of every operation",
         Rows({Op(gCmd::kAdd), Op(gCmd::kSub), Op(gCmd::kMul), Op(gCmd::kDiv)}, 4), L""},
        {"divisor from 0",
         [](ZZSCore& c) {
             // The row is built as an addition and then switched to division, which keeps the
             // default divisor range that includes 0. Op(gCmd::kDiv) would have set it to 1 to 100
             // and the case would pass.
             c.m_vecRows = {Op(gCmd::kAdd)};
             c.m_vecRows[0].m_nOpe = gCmd::kDiv;
             c.m_nStep = 1;
         },
         kDivisorZero},
        {"a failing disabled row is not checked",
         [](ZZSCore& c) {
             c.m_vecRows = {Op(gCmd::kAdd), Op(gCmd::kAdd, 1, false)};
             // The same bad divisor as in the case above, but on a disabled row, so it must not
             // count.
             c.m_vecRows[1].m_nOpe = gCmd::kDiv;
             c.m_nStep = 1;
         },
         L""},
        {"bracket order",
         [](ZZSCore& c) {
             Rows({Op(gCmd::kAdd, 3)}, 3)(c);
             // One middle bracket against no small one breaks the order rule. The 3 steps are
             // there so that the number of brackets is not the plainer fault.
             c.m_Bracket.m_middle = 1;
         },
         kBracketOrder},
        {"brackets need more steps",
         [](ZZSCore& c) {
             // The row could supply 3 steps but the total is 1, so the step total itself is valid
             // and only the bracket is too much for it.
             Rows({Op(gCmd::kAdd, 3)}, 1)(c);
             c.m_Bracket.m_small = 1;
         },
         kBracketSteps},
        {"more steps than the rows hold", Rows({Op(gCmd::kAdd, 2), Op(gCmd::kSub, 3, false)}, 3),
         RangeNotice(kStepsLabel)},
        {"inverted final range", [](ZZSCore& c) { c.m_DisResult = ZSRange(5, 3); },
         RangeNotice(kResultLabel)},
        {"final range beyond int",
         [](ZZSCore& c) { c.m_DisResult = ZSRange(0, int64_t{INT_MAX} + 1); },
         RangeNotice(kResultLabel)},
        {"no row meets the final range", Rows({unmetRow(false)}, 1), kResultUnmet},
        {"a following result always meets it", Rows({unmetRow(true)}, 1), L""},
        {"steps 0 need not meet it", Rows({unmetRow(false)}, 0), L""},
        {"steps 11", Rows({Op(gCmd::kAdd, 6), Op(gCmd::kSub, 6)}, 11), kTooManySteps},
        {"problem count 0", [](ZZSCore& c) { c.m_RHData.wanted = 0; }, kCountZero},
        {"21 rows", [](ZZSCore& c) { c.m_vecRows.assign(21, Op(gCmd::kAdd)); }, kTooManyRowsNotice},
        {"a disabled row that could not be loaded back",
         Rows({Op(gCmd::kAdd), Op(gCmd::kAdd, 11, false)}, 1), RowCountNotice(2)},
        {"column form, 3 steps",
         [](ZZSCore& c) {
             Rows({Op(gCmd::kAdd, 3)}, 3)(c);
             // A TX of 1 selects the column form. Its limit is 2 steps, so 3 is the smallest total
             // that fails.
             c.m_RHData.TT.TX = 1;
         },
         kColumnSteps},
        {"column form with brackets",
         [](ZZSCore& c) {
             Rows({Op(gCmd::kAdd, 2)}, 2)(c);
             // The 2 steps are within the column form's limit, which leaves the bracket as the
             // reason for the refusal.
             c.m_Bracket.m_small = 1;
             c.m_RHData.TT.TX = 1;
         },
         kColumnBrackets},
        {"column form, 2 steps with a division",
         [](ZZSCore& c) {
             // Two steps pass the general column limit, yet a division allows one step only, so
             // the division notice is expected.
             Rows({Op(gCmd::kDiv, 2)}, 2)(c);
             c.m_RHData.TT.TX = 1;
         },
         kColumnDivision},
        {"column form, 2 steps mixing × and ＋",
         [](ZZSCore& c) {
             // With 2 steps and one row of each kind, both rows have to be used, so multiplication
             // and addition would meet in one problem.
             Rows({Op(gCmd::kAdd), Op(gCmd::kMul)}, 2)(c);
             c.m_RHData.TT.TX = 1;
         },
         kColumnMixed},
        {"column form, 2 steps of ＋ and －",
         [](ZZSCore& c) {
             // The multiplication row is disabled. If the mixing rule looked at disabled rows,
             // this case would fail with kColumnMixed.
             Rows({Op(gCmd::kAdd), Op(gCmd::kSub), Op(gCmd::kMul, 1, false)}, 2)(c);
             c.m_RHData.TT.TX = 1;
         },
         L""},
        {"column form, one division step",
         [](ZZSCore& c) {
             // Division and addition are both enabled, but with a total of 1 step they cannot
             // occur in the same problem.
             Rows({Op(gCmd::kDiv), Op(gCmd::kAdd)}, 1)(c);
             c.m_RHData.TT.TX = 1;
         },
         L""},
        {"fill form, 4 steps",
         [](ZZSCore& c) {
             Rows({Op(gCmd::kAdd, 4)}, 4)(c);
             // The fill form is switched on by TXE, separately from TX. Its limit is 3 steps, so
             // this case and the next lie on either side of it.
             c.m_RHData.TT.TXE = 1;
         },
         kFillSteps},
        {"fill form, 3 steps",
         [](ZZSCore& c) {
             Rows({Op(gCmd::kAdd, 3)}, 3)(c);
             c.m_RHData.TT.TXE = 1;
         },
         L""},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps brackets, type and count set by one case out of the
        // next.
        ZZSCore core;
        c.setup(core);
        EXPECT_EQ(core.Check(), c.notice.empty()) << c.what;
        // The whole list is compared, so a second notice after the right one also fails the case.
        EXPECT_EQ(TakeNotices(), c.notice.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{c.notice})
            << c.what;
    }
}
