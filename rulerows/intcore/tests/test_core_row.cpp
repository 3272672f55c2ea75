/*
 * Tests one operation row (ZZSCoreRow) and lists of such rows: the plausibility check of a row's
 * ranges, its node form written and read back, and the limits a list must keep on loading and
 * before storing. Most tests walk a table of cases and compare the outcome together with the
 * notices sent, so a refusal with the wrong text, or with two texts, fails as well. Rows are
 * compared as text through Describe, which is how a refused load is shown to have left its target
 * alone. TakeNotices empties the recorder, so every case starts from an empty list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/ZZSCoreRow.h"
#include "rulerows/intcore/tests/RowTestSupport.h"

namespace {

// The five ranges with their filters and flags.
std::string DescribeRanges(const ZZSCoreRow& r) {
    // Bounds, filter text and follow flags all go into the string, so a change in any of them
    // shows up when two rows are compared.
    std::string s;
    for (const ZSRange* range : {&r.DL, &r.ML, &r.DR, &r.MR, &r.MV})
        s += " [" + std::to_string(range->m_from) + "," + std::to_string(range->m_to) + "," +
             range->GetFilterText() + "]";
    for (bool flag : {r.DL_A, r.ML_A, r.DR_A, r.MR_A, r.MV_A})
        s += flag ? " A" : " -";
    return s;
}

// Every field, for comparing rows.
std::string Describe(const ZZSCoreRow& r) {
    // Count and enabled state are written separately here, unlike the node form, where the sign of
    // "S" carries the enabled state.
    return std::to_string(r.m_nOpe) + DescribeRanges(r) + " S" + std::to_string(r.m_nCount) +
           (r.m_bEnabled ? "+" : "-");
}

// Labels are wrapped by RangeNotice before they are compared, and the comparison covers the whole
// text, so a changed character in a label fails the test.
const std::wstring kAddLeft = L"[\u52A0\u6CD5]-\u88AB\u52A0\u6570";    // [加法]-被加数
const std::wstring kAddRight = L"[\u52A0\u6CD5]-\u52A0\u6570";         // [加法]-加数
const std::wstring kAddResult = L"[\u52A0\u6CD5]-\u548C";              // [加法]-和
const std::wstring kMulRight = L"[\u4E58\u6CD5]-\u4E58\u6570";         // [乘法]-乘数
const std::wstring kAddLeast = L"[\u52A0\u6CD5-\u548C(\u6700\u5C0F)";  // [加法-和(最小)
const std::wstring kAddMost = L"[\u52A0\u6CD5-\u548C(\u6700\u5927)";   // [加法-和(最大)
const std::wstring kSubLeast =
    L"[\u51CF\u6CD5]-\u88AB\u51CF\u6570(\u6700\u5C0F)";  // [减法]-被减数(最小)
const std::wstring kSubMost =
    L"[\u51CF\u6CD5]-\u88AB\u51CF\u6570(\u6700\u5927)";  // [减法]-被减数(最大)
const std::wstring kMulLeast = L"[\u4E58\u6CD5]-\u79EF(\u6700\u5C0F)";  // [乘法]-积(最小)
const std::wstring kMulMost = L"[\u4E58\u6CD5]-\u79EF(\u6700\u5927)";   // [乘法]-积(最大)
const std::wstring kDivLeast =
    L"[\u9664\u6CD5]-\u88AB\u9664\u6570(\u6700\u5C0F)";  // [除法]-被除数(最小)
const std::wstring kDivMost =
    L"[\u9664\u6CD5]-\u88AB\u9664\u6570(\u6700\u5927)";  // [除法]-被除数(最大)
// A complete notice, used without RangeNotice.
const std::wstring kDivisorZero =
    L"\u9664\u6570\u4E0D\u5E94\u8BE5\u7B49\u4E8E0";  // 除数不应该等于0

}  // namespace

// The base installs the notice recorder before each test and fails the test at its end if a
// diagnostic was sent.
class CoreRowTest : public WithNotices {};

// A row that fails must send exactly one notice, the one for the first rule it breaks, so the
// order of the tests inside Check is part of what is fixed here.
TEST_F(CoreRowTest, CheckReportsTheFirstFailureByItsText) {
    const ZSRange d(0, 100);
    struct Case {
        const char* what;
        ZZSCoreRow row;
        std::wstring notice;  // empty: the row passes
    };
    // The result follows the final range, which takes the cross test out of play; what remains is
    // that DR may not start at 0 while MR may.
    ZZSCoreRow divisorFromOne = MakeRow(gCmd::kDiv, d, ZSRange(1, 9), d, true);
    divisorFromOne.MR = ZSRange(0, 9);
    ZZSCoreRow badMl = MakeRow(gCmd::kAdd, d, d, d);
    badMl.ML = ZSRange(5, 4);
    ZZSCoreRow badMr = MakeRow(gCmd::kAdd, d, d, d);
    badMr.MR = ZSRange(-1, 4);
    // The operands reach at most 10 + 10 = 20, below the least result 30. Flags on the operands
    // alone must not switch this cross test off.
    ZZSCoreRow operandFlagsOnly =
        MakeRow(gCmd::kAdd, ZSRange(0, 10), ZSRange(0, 10), ZSRange(30, 40));
    operandFlagsOnly.DL_A = operandFlagsOnly.DR_A = true;
    // The same ranges as above, but with MV_A set the result range is not held against the
    // operands, so the row passes.
    ZZSCoreRow resultFollows = MakeRow(gCmd::kAdd, ZSRange(0, 10), ZSRange(0, 10), ZSRange(30, 40));
    resultFollows.MV_A = true;
    // All three ranges are inverted and one has a negative bound, yet the row passes: ranges are
    // not tested for this operation code.
    ZZSCoreRow relation = MakeRow(gCmd::kEqual, ZSRange(5, 1), ZSRange(-5, 1), ZSRange(9, 1));

    // The "least" and "most" cases break one end of a range each. For the minuend, 10 + 5 = 15
    // cannot reach 50, and 20 + 0 = 20 is already above 5; for the dividend, 3 * 2 = 6 stays below
    // 50, and 6 * 2 = 12 is above 10. Where two ranges are bad, the left operand is reported
    // before the result, and a bad single range before any cross test.
    const Case cases[] = {
        {"default row", ZZSCoreRow(), L""},
        {"sum least", MakeRow(gCmd::kAdd, ZSRange(0, 10), ZSRange(0, 10), ZSRange(30, 40)),
         RangeNotice(kAddLeast)},
        {"sum most", MakeRow(gCmd::kAdd, ZSRange(10, 20), ZSRange(10, 20), ZSRange(0, 15)),
         RangeNotice(kAddMost)},
        {"sum fits", MakeRow(gCmd::kAdd, ZSRange(0, 10), ZSRange(0, 10), ZSRange(5, 15)), L""},
        {"minuend least", MakeRow(gCmd::kSub, ZSRange(50, 60), ZSRange(0, 5), ZSRange(0, 10)),
         RangeNotice(kSubLeast)},
        {"minuend most", MakeRow(gCmd::kSub, ZSRange(0, 5), ZSRange(0, 5), ZSRange(20, 30)),
         RangeNotice(kSubMost)},
        {"product least", MakeRow(gCmd::kMul, ZSRange(0, 3), ZSRange(0, 3), ZSRange(10, 20)),
         RangeNotice(kMulLeast)},
        {"product most", MakeRow(gCmd::kMul, ZSRange(5, 6), ZSRange(5, 6), ZSRange(0, 20)),
         RangeNotice(kMulMost)},
        {"dividend least", MakeRow(gCmd::kDiv, ZSRange(50, 60), ZSRange(1, 2), ZSRange(0, 3)),
         RangeNotice(kDivLeast)},
        {"dividend most", MakeRow(gCmd::kDiv, ZSRange(0, 10), ZSRange(2, 3), ZSRange(6, 9)),
         RangeNotice(kDivMost)},
        {"divisor from 0", MakeRow(gCmd::kDiv, d, ZSRange(0, 9), d, true), kDivisorZero},
        {"divisor from 1, MR from 0", divisorFromOne, L""},
        {"negative multiplier", MakeRow(gCmd::kMul, d, ZSRange(-1, 5), d, true),
         RangeNotice(kMulRight)},
        {"inverted result before cross tests", MakeRow(gCmd::kAdd, d, d, ZSRange(9, 1)),
         RangeNotice(kAddResult)},
        {"left operand first", MakeRow(gCmd::kAdd, ZSRange(9, 1), d, ZSRange(9, 1)),
         RangeNotice(kAddLeft)},
        {"ML under the left label", badMl, RangeNotice(kAddLeft)},
        {"MR under the right label", badMr, RangeNotice(kAddRight)},
        {"operand flags do not skip", operandFlagsOnly, RangeNotice(kAddLeast)},
        {"a result that follows skips", resultFollows, L""},
        {"relation codes pass untested", relation, L""},
        {"int bounds do not overflow",
         MakeRow(gCmd::kMul, ZSRange(0, INT_MAX), ZSRange(0, INT_MAX), ZSRange(0, INT_MAX)), L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.row.Check(), c.notice.empty()) << c.what;
        EXPECT_EQ(TakeNotices(), c.notice.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{c.notice})
            << c.what;
    }
}

TEST_F(CoreRowTest, NodeFormRoundTripsAndSignsTheCount) {
    // The bound -7 survives the round trip: a negative bound is a matter for Check, not for the
    // node form.
    ZZSCoreRow row = MakeRow(gCmd::kDiv, ZSRange(-7, 300), ZSRange(1, 9), ZSRange(2, 5));
    row.ML = ZSRange(INT_MIN, INT_MAX);
    // Mask 1022 has bits 1 to 9 set and bit 0 clear, so the filter refuses a units digit of 0.
    row.MR.SetFilterText("0_1022;");
    row.ML_A = true;
    row.m_nCount = 3;
    row.m_bEnabled = false;
    serialize_utf8 node("ROW");
    row.Generate(&node);
    EXPECT_EQ(node.get_value(), "257");
    // Count 3 of a disabled row is stored as -3.
    EXPECT_EQ(node.get_attr("S"), "-3");
    std::vector<std::string> children;
    for (const serialize_utf8* child : node.children())
        children.push_back(child->get_name());
    EXPECT_EQ(children, (std::vector<std::string>{"DL", "ML", "DR", "MR", "MV"}));

    serialize_utf8 back;
    // Going through the generated text tests the written form itself, not just the node in memory.
    ASSERT_TRUE(back.load(node.generate()));
    ZZSCoreRow loaded;
    ASSERT_TRUE(loaded.Load(&back));
    EXPECT_EQ(Describe(loaded), Describe(row));

    // Writing into the same node again replaces the children instead of adding more.
    row.Generate(&node);
    EXPECT_EQ(node.children().size(), 5u);
}

TEST_F(CoreRowTest, LoadReadsValueAndCountAsDecimalTexts) {
    struct Case {
        const char* value;
        const char* s;  // null: no "S"
        int op;
        int count;
        bool enabled;
    };
    // Reading stops at the first character that is no digit, so "257abc" gives 257 and "x" gives
    // 0. An operation code too large for int is clamped to INT_MAX. A zero or absent "S" gives
    // count 0 and a disabled row.
    const Case cases[] = {
        {"16", "2", 16, 2, true},
        {"257abc", "-3", 257, 3, false},
        {"", "0", 0, 0, false},
        {"x", nullptr, 0, 0, false},
        {"17", "10", 17, 10, true},
        {"256", "-10", 256, 10, false},
        {"99999999999", "1", INT_MAX, 1, true},
    };
    for (const Case& c : cases) {
        serialize_utf8 node("ROW");
        // The node's own value is the attribute that bears the node's name, which is where Load
        // finds the operation code.
        node.set_attr("ROW", c.value);
        if (c.s)
            node.set_attr("S", c.s);
        ZZSCoreRow row;
        ASSERT_TRUE(row.Load(&node)) << c.value;
        EXPECT_EQ(row.m_nOpe, c.op) << c.value;
        EXPECT_EQ(row.m_nCount, c.count) << c.value;
        EXPECT_EQ(row.m_bEnabled, c.enabled) << c.value;
        // Missing children leave their ranges and flags as they were.
        EXPECT_EQ(DescribeRanges(row), DescribeRanges(ZZSCoreRow())) << c.value;
    }
    ZZSCoreRow row;
    EXPECT_FALSE(row.Load(nullptr));
}

TEST_F(CoreRowTest, LoadRefusesWhatNoEngineMayGetAndChangesNothing) {
    struct Case {
        const char* what;
        const char* s;
        const char* from;  // of child "MV"
        const char* to;
        int thrown;  // 0: Load gives false
    };
    // A bad count makes Load return false, a bad range makes it throw. The limit of 10 applies to
    // the magnitude, so -11 is refused too, and -2147483648 has no positive counterpart in int.
    const Case cases[] = {
        {"count 11", "11", "0", "5", 0},
        {"disabled count 11", "-11", "0", "5", 0},
        {"count at the int limit", "-2147483648", "0", "5", 0},
        {"count beyond int", "99999999999", "0", "5", 0},
        {"inverted range", "1", "6", "5", kZSRangeInvalid},
        {"bound beyond int", "1", "0", "2147483648", kZSRangeInvalid},
        {"bound below int", "1", "-2147483649", "0", kZSRangeInvalid},
    };
    for (const Case& c : cases) {
        serialize_utf8 node("ROW");
        node.set_attr("ROW", "17");
        node.set_attr("S", c.s);
        serialize_utf8* mv = node.add_child("MV");
        mv->set_attr("F", c.from);
        mv->set_attr("T", c.to);
        ZZSCoreRow row;
        const std::string before = Describe(row);
        int thrown = 0;
        try {
            EXPECT_FALSE(row.Load(&node)) << c.what;
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.thrown) << c.what;
        // The operation code 17 was readable in every case, so an unchanged row shows that nothing
        // is assigned until all parts have been accepted.
        EXPECT_EQ(Describe(row), before) << c.what;
    }
    // Load itself stays silent; the notices about a bad row come from LoadRows.
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(CoreRowTest, GenerateRefusesAnUnstorableRangeBeforeWriting) {
    // The second range is in order but ends one past INT_MAX: a range can hold it in memory, the
    // node form cannot. INT_MAX is widened before 1 is added, so the sum does not overflow.
    for (const ZSRange& bad : {ZSRange(5, 4), ZSRange(0, int64_t{INT_MAX} + 1)}) {
        ZZSCoreRow row;
        // MV is the last child written, so an untouched node shows that all ranges are tested
        // before the first write.
        row.MV = bad;
        serialize_utf8 node("ROW");
        EXPECT_THROW(row.Generate(&node), int);
        EXPECT_EQ(node.generate(), serialize_utf8("ROW").generate());
    }
}

TEST_F(CoreRowTest, LoadRowsRefusesAListBeyondTheLimitsWithOneNotice) {
    auto rowNode = [](serialize_utf8& parent, const char* s, const char* to = "100") {
        serialize_utf8* r = parent.add_child("ROW");
        r->set_attr("ROW", "16");
        r->set_attr("S", s);
        serialize_utf8* dl = r->add_child("DL");
        dl->set_attr("F", "0");
        dl->set_attr("T", to);
    };
    // This row stands for the caller's old list, which must survive all three refusals below.
    std::vector<ZZSCoreRow> rows(1);
    rows[0].m_nOpe = gCmd::kMul;
    const std::string before = Describe(rows[0]);

    serialize_utf8 tooMany("CORE");
    for (int i = 0; i < 21; ++i)
        rowNode(tooMany, "1");
    EXPECT_FALSE(ZZSCoreRow::LoadRows(&tooMany, rows, 20));
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kTooManyRowsNotice});

    serialize_utf8 badCount("CORE");
    rowNode(badCount, "1");
    rowNode(badCount, "-11");
    EXPECT_FALSE(ZZSCoreRow::LoadRows(&badCount, rows, 20));
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{RowCountNotice(2)});

    serialize_utf8 badRange("CORE");
    rowNode(badRange, "1");
    // A child of another name does not count as a row: the bad range sits in the fourth child but
    // is reported as row 3.
    badRange.add_child("ADVANCE");
    rowNode(badRange, "2");
    rowNode(badRange, "3", "3000000000");
    EXPECT_FALSE(ZZSCoreRow::LoadRows(&badRange, rows, 20));
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{RowRangeNotice(3)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Describe(rows[0]), before);

    serialize_utf8 good("CORE");
    rowNode(good, "1");
    good.add_child("ADVANCE");
    rowNode(good, "-2", "7");
    // With the two rows above this makes exactly 20, the limit itself. The caller's old row is
    // replaced, not kept in front.
    for (int i = 0; i < 18; ++i)
        rowNode(good, "1");
    ASSERT_TRUE(ZZSCoreRow::LoadRows(&good, rows, 20));
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[1].DL.m_to, 7);
    EXPECT_FALSE(rows[1].m_bEnabled);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(CoreRowTest, RowsAboutToBeStoredKeepTheLoadLimits) {
    struct Case {
        const char* what;
        size_t rows;
        size_t at;  // the row changed
        ZSRange mv;
        int count;
        std::wstring notice;
    };
    // A negative count is refused here because the sign is reserved for the disabled state in the
    // node form. Row numbers in notices start at 1, so index 1 is reported as row 2.
    const Case cases[] = {
        {"twenty rows", 20, 0, ZSRange(0, 100), 10, L""},
        {"twenty-one rows", 21, 0, ZSRange(0, 100), 1, kTooManyRowsNotice},
        {"count 11", 3, 1, ZSRange(0, 100), 11, RowCountNotice(2)},
        {"negative count", 3, 2, ZSRange(0, 100), -1, RowCountNotice(3)},
        {"inverted range", 3, 0, ZSRange(3, 2), 1, RowRangeNotice(1)},
        {"bound beyond int", 3, 2, ZSRange(0, int64_t{INT_MAX} + 1), 1, RowRangeNotice(3)},
    };
    for (const Case& c : cases) {
        std::vector<ZZSCoreRow> rows(c.rows);
        rows[c.at].MV = c.mv;
        rows[c.at].m_nCount = c.count;
        // Being disabled does not exempt a row from the limits.
        rows[c.at].m_bEnabled = false;
        EXPECT_EQ(ZZSCoreRow::CheckRowsStorable(rows, 20), c.notice.empty()) << c.what;
        EXPECT_EQ(TakeNotices(), c.notice.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{c.notice})
            << c.what;
    }
}
