/*
 * Checks how a ZYLSCoreRow is written into a tree node by Generate and read back by Load. The
 * tests start from a bare ROW node, let Generate fill it, then either inspect it, load it into a
 * second row, or spoil one attribute first. Failure comes in two forms: a count out of range makes
 * Load return false, while a reversed range makes Generate or Load throw an int. In both cases the
 * target must stay as it was, which is checked by comparing Describe texts or by looking for
 * children in the node.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/lumdar_rows/ZYLSCoreRow.h"

namespace {

// Flattens a row into one string so that a single comparison covers its fields. With the flags
// ML_A false, MR_A true and MV_A false, count 3 and the row disabled, the text ends in " - A -
// S3-".
std::wstring Describe(const ZYLSCoreRow& r) {
    std::wstring s = std::to_wstring(r.m_nOpe) + L" " + r.DL.GetText() + L" " + r.DR.GetText();
    for (const ZSRange* range : {&r.ML, &r.MR, &r.MV})
        s += L" " + range->GetText();
    for (bool flag : {r.ML_A, r.MR_A, r.MV_A})
        s += flag ? L" A" : L" -";
    return s + L" S" + std::to_wstring(r.m_nCount) + (r.m_bEnabled ? L"+" : L"-");
}

serialize_utf8 RowNode() {
    serialize_utf8 node;
    node.set_name("ROW");
    return node;
}

TEST(ZYLSCoreRow, DefaultRowSavesItsDefaults) {
    serialize_utf8 node = RowNode();
    ZYLSCoreRow().Generate(&node);
    EXPECT_EQ(node.get_value(), "16");
    EXPECT_EQ(node.get_attr("S"), "1");
    std::vector<std::string> names;
    for (serialize_utf8* child : node.children())
        names.push_back(child->get_name());
    // Comparing the whole vector fixes the order of the children as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"DL", "ML", "DR", "MR", "MV"}));
    for (const char* key : {"DL", "DR"}) {
        serialize_utf8* d = node.find_child(key);
        EXPECT_EQ(d->get_attr("WO"), "1");
        EXPECT_EQ(d->find_child("ZS")->get_attr("T"), "100");
    }
    for (const char* key : {"ML", "MR", "MV"}) {
        EXPECT_EQ(node.find_child(key)->get_attr("A"), "1");
        EXPECT_EQ(node.find_child(key)->get_attr("T"), "100");
    }
}

TEST(ZYLSCoreRow, RoundTripsEveryField) {
    ZYLSCoreRow row;
    row.m_nOpe = gCmd::kDiv;
    // DL and DR take an XSRange and an FSRange here, because a default row saves both as ZS and
    // would leave the other two forms untested.
    row.DL = YLSRange(XSRange(2, 1, ZSRange(1, 3), ZSRange(10, 99)));
    FSRange fs(ZSRange(0, 2), ZSRange(1, 5), ZSRange(2, 9));
    fs.m_C = 12;
    row.DR = YLSRange(fs);
    row.ML = ZSRange(3, 7);
    row.ML_A = false;
    row.MV = ZSRange(0, 9);
    row.MV_A = false;
    row.m_nCount = 3;
    row.m_bEnabled = false;
    serialize_utf8 node = RowNode();
    row.Generate(&node);
    // S carries two fields: its size is the count and its minus sign means disabled, so count 3 on
    // a disabled row gives -3.
    EXPECT_EQ(node.get_attr("S"), "-3");
    ZYLSCoreRow back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_EQ(Describe(back), Describe(row));
    EXPECT_EQ(back.DR.m_FS.m_C, 12);
}

TEST(ZYLSCoreRow, CountsAndRefusals) {
    // Zero has no sign to carry the flag, so "0" and the empty text both load as count 0,
    // disabled. The limit is 10 either way, and -99999999999 does not fit a 32-bit int, so it
    // tests the parsing as well as the limit.
    const struct {
        const char* s;
        bool loads;
        int count;
        bool enabled;
    } cases[] = {
        {"0", true, 0, false}, {"10", true, 10, true},  {"-10", true, 10, false},
        {"", true, 0, false},  {"11", false, 0, false}, {"-99999999999", false, 0, false},
    };
    for (const auto& c : cases) {
        serialize_utf8 node = RowNode();
        ZYLSCoreRow().Generate(&node);
        node.set_attr("S", c.s);
        ZYLSCoreRow row;
        // The node holds the default operation, so starting from another one shows whether Load
        // really replaced the row or left it alone.
        row.m_nOpe = gCmd::kMul;
        const std::wstring before = Describe(row);
        EXPECT_EQ(row.Load(&node), c.loads) << c.s;
        if (c.loads) {
            EXPECT_EQ(row.m_nCount, c.count) << c.s;
            EXPECT_EQ(row.m_bEnabled, c.enabled) << c.s;
            EXPECT_EQ(row.m_nOpe, gCmd::kAdd);
        } else {
            EXPECT_EQ(Describe(row), before) << c.s;
        }
    }
    EXPECT_FALSE(ZYLSCoreRow().Load(nullptr));
}

TEST(ZYLSCoreRow, InvalidRangesThrowAndChangeNothing) {
    ZYLSCoreRow bad;
    bad.MR = ZSRange(9, 1);
    serialize_utf8 node = RowNode();
    EXPECT_THROW(bad.Generate(&node), int);
    // An empty node after the throw means that the ranges are checked before the first child is
    // added, even though MR comes fourth in the saved order.
    EXPECT_TRUE(node.children().empty());
    bad = ZYLSCoreRow();
    bad.DR = YLSRange(ZSRange(5, 4));
    EXPECT_THROW(bad.Generate(&node), int);
    EXPECT_TRUE(node.children().empty());

    // The node can be used again because the two failed calls left it without children.
    ZYLSCoreRow().Generate(&node);
    serialize_utf8* dl = node.find_child("DL")->find_child("ZS");
    dl->set_attr("F", "50");
    dl->set_attr("T", "5");
    ZYLSCoreRow row;
    // A count that differs from the node's 1 would reveal a row that was partly loaded before the
    // throw.
    row.m_nCount = 7;
    const std::wstring before = Describe(row);
    EXPECT_THROW(row.Load(&node), int);
    EXPECT_EQ(Describe(row), before);
}

}  // namespace
