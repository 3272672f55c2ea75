// The remainder rule's settings record: its node form, its refusals and its check notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rules/pravik/core/ZZSYuCore.h"

namespace {

// Builds remainder-rule settings in memory, passes them through text and node form, and compares
// what comes back. The tests use generated text as the measure of equality: Load must rebuild a
// core that generates the same text, and a refused Load must leave both the core and the node
// generating what they did before. Check is driven by tables in which a case expects either
// silence or exactly one notice. The fixture collects notices, and they are taken after each case
// so that none is counted against the next.
ZZSYuCoreRow Row(ZSRange l, ZSRange r, ZSRange v, ZSRange y, bool selected = true) {
    ZZSYuCoreRow row;
    row.L = l;
    row.R = r;
    row.V = v;
    row.Y = y;
    row.VD = selected;
    return row;
}

// Two cores count as equal here when their generated text matches, so a field that Generate leaves
// out would need its own expectation.
std::string CoreText(const ZZSYuCore& core) {
    serialize_utf8 node("CORE");
    core.Generate(&node);
    return node.generate();
}

const wchar_t kDivisorZero[] = L"\u9664\u6570\u4E0D\u5E94\u8BE5\u7B49\u4E8E0";  // 除数不应该等于0

class ZZSYuCoreTest : public WithNotices {};

TEST_F(ZZSYuCoreTest, RowsAndFillTextRoundTripInOrder) {
    ZZSYuCore core;
    EXPECT_TRUE(core.m_vecRows.empty());
    EXPECT_EQ(core.m_strYuReplace, L"(   )");
    // The two rows differ in all four ranges and in VD, so swapped rows or mixed-up ranges show in
    // the result. The selected row comes second, so SelectedRow has to pass over the first.
    core.m_vecRows = {Row({10, 20}, {3, 3}, {0, 100}, {0, 0}, false),
                      Row({1, 99}, {2, 9}, {1, 5}, {1, 8}, true)};
    core.m_vecRows[1].L.SetFilterText("0_2;");
    core.m_strYuReplace = L"__";

    serialize_utf8 node;
    ASSERT_TRUE(node.load(CoreText(core)));
    EXPECT_EQ(node.get_value(), "1043");
    ASSERT_NE(node.find_child("ADVANCE"), nullptr);
    EXPECT_EQ(node.find_child("ADVANCE")->get_attr("YUREPLACE"), "__");

    ZZSYuCore loaded;
    ASSERT_TRUE(loaded.Load(&node));
    ASSERT_EQ(loaded.m_vecRows.size(), 2u);
    EXPECT_FALSE(loaded.m_vecRows[0].VD);
    EXPECT_TRUE(loaded.m_vecRows[1].VD);
    EXPECT_EQ(loaded.m_vecRows[0].L.m_from, 10);
    EXPECT_EQ(loaded.m_vecRows[1].Y.m_to, 8);
    EXPECT_EQ(loaded.m_vecRows[1].L.GetFilterText(), "0_2;");
    EXPECT_EQ(loaded.m_strYuReplace, L"__");
    // Covers the ranges that the expectations above don't read one by one.
    EXPECT_EQ(CoreText(loaded), CoreText(core));
    // The result points into m_vecRows itself, so replacing or resizing the vector leaves an
    // earlier pointer dangling.
    EXPECT_EQ(loaded.SelectedRow(), &loaded.m_vecRows[1]);
    // The rows read are taken out of the node; the rest stays.
    EXPECT_EQ(node.find_child("ROW"), nullptr);
    EXPECT_EQ(node.children().size(), 1u);
    EXPECT_EQ(node.find_child("ADVANCE")->get_attr("YUREPLACE"), "__");

    // An empty fill text comes back as "(   )".
    core.m_strYuReplace.clear();
    // The Load above used up the node's ROW children, so the node is filled from text again before
    // it is reused.
    ASSERT_TRUE(node.load(CoreText(core)));
    // The loaded core still holds "__" from the first round, so the default seen next was put
    // there by this Load.
    ASSERT_TRUE(loaded.Load(&node));
    EXPECT_EQ(loaded.m_strYuReplace, L"(   )");
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ZZSYuCoreTest, TheLastSelectedRowIsTheOneUsed) {
    ZZSYuCore core;
    core.m_vecRows = {Row({0, 9}, {1, 9}, {0, 9}, {0, 9}, true),
                      Row({0, 9}, {1, 9}, {0, 9}, {0, 9}, false),
                      Row({0, 9}, {1, 9}, {0, 9}, {0, 9}, true)};
    EXPECT_EQ(core.SelectedRow(), &core.m_vecRows[2]);
    // Row 1 was unselected from the start, so no candidate is left and callers must expect null.
    core.m_vecRows[2].VD = core.m_vecRows[0].VD = false;
    EXPECT_EQ(core.SelectedRow(), nullptr);
}

TEST_F(ZZSYuCoreTest, LoadRefusesAndChangesNothing) {
    ZZSYuCore base;
    base.m_vecRows = {Row({0, 9}, {1, 9}, {0, 9}, {0, 9})};
    // Differs from the default fill text, so a refused Load that reset the core would be noticed.
    base.m_strYuReplace = L"__";
    const std::string before = CoreText(base);

    // clang-format off
#define PAIR(name, value) "\xFE" name "\xFF" "\xFE" value "\xFF"
    struct Case {
        const char* what;
        std::string text;
        std::wstring notice;  // empty: refused without a notice
    };
    // A node is \xFE, its name and value pair, further pairs or child nodes, then \xFF. The
    // escapes stay in literals of their own because a hex escape takes in every hex digit after
    // it: "\xFEADVANCE" would read \xFEAD as one character.
    const std::string row = "\xFE" PAIR("ROW", "") "\xFE" PAIR("L", "") PAIR("F", "0")
                            PAIR("T", "9") "\xFF" PAIR("VD", "1") "\xFF";
    std::string elevenRows;
    for (int i = 0; i < 11; ++i)
        elevenRows += row;
    // 4294967296 is 2^32, which cut to 32 bits would become 0 and pass as the range 0 to 0, so the
    // bound has to be tested before it is narrowed.
    const std::vector<Case> cases = {
        {"another core type", "\xFE" PAIR("CORE", "1042") "\xFE" PAIR("ADVANCE", "") "\xFF" "\xFF",
         L""},
        {"no ADVANCE", "\xFE" PAIR("CORE", "1043") + row + "\xFF", L""},
        {"eleven rows", "\xFE" PAIR("CORE", "1043") + elevenRows +
                            "\xFE" PAIR("ADVANCE", "") "\xFF" "\xFF",
         kTooManyRowsNotice},
        {"an inverted divisor range",
         "\xFE" PAIR("CORE", "1043") "\xFE" PAIR("ROW", "") "\xFE" PAIR("R", "") PAIR("F", "9")
             PAIR("T", "1") "\xFF" "\xFF" "\xFE" PAIR("ADVANCE", "") "\xFF" "\xFF",
         RangeNotice(L"\u9664\u6570")},
        {"a quotient beyond int",
         "\xFE" PAIR("CORE", "1043") "\xFE" PAIR("ROW", "") "\xFE" PAIR("V", "") PAIR("F", "0")
             PAIR("T", "4294967296") "\xFF" "\xFF" "\xFE" PAIR("ADVANCE", "") "\xFF" "\xFF",
         RangeNotice(L"\u5546")},
    };
#undef PAIR
    // clang-format on
    for (const Case& c : cases) {
        ZZSYuCore core;
        serialize_utf8 seed;
        ASSERT_TRUE(seed.load(before));
        ASSERT_TRUE(core.Load(&seed));
        serialize_utf8 node;
        ASSERT_TRUE(node.load(c.text)) << c.what;
        // Taken from the node rather than from c.text, so both sides of the later comparison come
        // from the same generator.
        const std::string given = node.generate();
        EXPECT_FALSE(core.Load(&node)) << c.what;
        EXPECT_EQ(CoreText(core), before) << c.what;
        EXPECT_EQ(node.generate(), given) << c.what;  // the rows stay in a refused node
        EXPECT_EQ(TakeNotices(), c.notice.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{c.notice})
            << c.what;
    }
    service_.diagnostics.clear();  // the core type's refusal is a diagnostic
}

TEST_F(ZZSYuCoreTest, CheckReportsTheFirstFailureByItsText) {
    struct Case {
        const char* what;
        std::vector<ZZSYuCoreRow> rows;
        int wanted;
        std::wstring notice;  // empty: the settings pass
    };
    // A harmless range for the fields a case isn't about, so only the odd one can fail.
    const ZSRange all(0, 100);
    // The limits combine the ranges. Divisors 2 to 6 leave at most 5, so remainders 7 to 9 can't
    // occur. Quotient 3, divisor 10 and remainder 5 reach 35 at most, below a dividend from 50; 5
    // x 5 + 0 is 25, above a dividend up to 20. A divisor from 0 passes the range tests and fails
    // only afterwards. In the last case SelectedRow would give the second row, yet the first one's
    // notice is expected: Check goes through the selected rows in order and stops at the first
    // failure.
    const std::vector<Case> cases = {
        {"no rows", {}, 10, L""},
        {"a good row", {Row({0, 100}, {1, 10}, {0, 100}, {0, 9})}, 10, L""},
        {"unselected rows are never checked",
         {Row({9, 1}, {0, 0}, {5, 1}, {7, 1}, false)},
         10,
         L""},
        {"dividend inverted",
         {Row({9, 1}, {1, 5}, all, all)},
         10,
         RangeNotice(L"\u88AB\u9664\u6570")},
        {"divisor below 0", {Row(all, {-1, 5}, all, all)}, 10, RangeNotice(L"\u9664\u6570")},
        {"quotient inverted", {Row(all, {1, 5}, {3, 2}, all)}, 10, RangeNotice(L"\u5546")},
        {"remainder inverted", {Row(all, {1, 5}, all, {3, 2})}, 10, RangeNotice(L"\u4F59\u6570")},
        {"remainder above every divisor",
         {Row(all, {2, 6}, all, {7, 9})},
         10,
         RangeNotice(L"\u4F59\u6570(\u6700\u5927)")},
        {"dividend too large for 3 x 10 + 5",
         {Row({50, 60}, {1, 10}, {0, 3}, {0, 5})},
         10,
         RangeNotice(L"\u88AB\u9664\u6570(\u6700\u5C0F)")},
        {"dividend too small for 5 x 5",
         {Row({0, 20}, {5, 10}, {5, 9}, {0, 0})},
         10,
         RangeNotice(L"\u88AB\u9664\u6570(\u6700\u5927)")},
        {"divisor from 0 after the range tests", {Row(all, {0, 5}, all, {0, 3})}, 10, kDivisorZero},
        {"count 0", {}, 0, L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u4E3A0\uFF01"},
        {"count 201",
         {Row(all, {1, 5}, all, all)},
         201,
         L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u8D85\u8FC7200\u9053\uFF01"},
        {"the first failing selected row speaks",
         {Row(all, {2, 6}, all, {7, 9}), Row({9, 1}, {1, 5}, all, all)},
         10,
         RangeNotice(L"\u4F59\u6570(\u6700\u5927)")},
    };
    for (const Case& c : cases) {
        ZZSYuCore core;
        core.m_vecRows = c.rows;
        core.m_RHData.wanted = c.wanted;
        EXPECT_EQ(core.Check(), c.notice.empty()) << c.what;
        EXPECT_EQ(TakeNotices(), c.notice.empty() ? std::vector<std::wstring>{}
                                                  : std::vector<std::wstring>{c.notice})
            << c.what;
    }
}

}  // namespace
