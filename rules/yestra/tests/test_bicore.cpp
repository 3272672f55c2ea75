// The comparison rule's settings record: its node form, its refusals and its check notices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rules/yestra/core/ZZSBiCore.h"

namespace {

// Gives the record's whole saved form as one string, so that tests can compare two records by
// their texts. The node must be named CORE, since Generate leaves a node of another name empty.
std::string CoreText(const ZZSBiCore& core) {
    serialize_utf8 node("CORE");
    core.Generate(&node);
    return node.generate();
}

// 总的计算步数(不应大于各步数总和)
const std::wstring kStepsLabel =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570(\u4E0D\u5E94\u5927\u4E8E\u5404\u6B65\u6570\u603B\u548C)";
const std::wstring kResultLabel = L"[\u7ED3\u679C]-\u53D6\u503C";  // [结果]-取值
// The text asks the user to check the [结果] range, which should overlap the result range of at
// least one operation.
const std::wstring kResultUnmet =
    L"\u8BF7\u68C0\u67E5[\u7ED3\u679C]\u8303\u56F4(\u5E94\u81F3\u5C11\u4E0E\u4E00\u4E2A\u8FD0"
    L"\u7B97\u7ED3\u679C\u53D6\u503C\u6709\u4EA4\u96C6)";
// Says that the total number of steps should not exceed 10.
const std::wstring kTooManySteps =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570\u4E0D\u5E94\u8BE5\u8D85\u8FC710\u6B65";

class ZZSBiCoreTest : public WithNotices {};

TEST_F(ZZSBiCoreTest, DefaultRecordWritesOptionsAndTwoBareSides) {
    ZZSBiCore core;
    serialize_utf8 node;
    ASSERT_TRUE(node.load(CoreText(core)));
    // The type number is read here as the node's value; the refusal test below spoils it through
    // the attribute CORE.
    EXPECT_EQ(node.get_value(), "1044");
    ASSERT_EQ(node.children().size(), 3u);
    EXPECT_EQ(node.children()[0]->get_name(), "ADVANCE");
    EXPECT_EQ(node.children()[1]->get_name(), "LCORE");
    EXPECT_EQ(node.children()[2]->get_name(), "RCORE");
    serialize_utf8* ad = node.find_child("ADVANCE");
    EXPECT_EQ(ad->get_attr_w("EREPLACE"), L"\u25CB");
    for (const char* flag : {"CHECKSMALL", "CHECKEQUAL", "CHECKBIG", "BDISCALCRESULT"})
        EXPECT_EQ(ad->get_attr(flag), "1") << flag;
    for (const char* range : {"SMALLRANGE", "BIGRANGE"}) {
        // An assertion rather than an expectation, because the next lines dereference the found
        // child.
        ASSERT_NE(ad->find_child(range), nullptr);
        EXPECT_EQ(ad->find_child(range)->get_attr("F"), "1");
        EXPECT_EQ(ad->find_child(range)->get_attr("T"), "9");
    }
    for (const char* side : {"LCORE", "RCORE"}) {
        serialize_utf8* s = node.find_child(side);
        // A new side has no rows and zero steps, so it stands for a bare number, with a result
        // range that ends at 100.
        EXPECT_EQ(s->find_child("ROW"), nullptr);
        ASSERT_NE(s->find_child("ADVANCE"), nullptr);
        serialize_utf8* result = s->find_child("RESULT");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->get_attr("STEP"), "0");
        ASSERT_NE(result->find_child("DISRESULT"), nullptr);
        EXPECT_EQ(result->find_child("DISRESULT")->get_attr("T"), "100");
        EXPECT_NE(result->find_child("YOUHUA"), nullptr);
    }
    // Saving into a node of another name writes nothing.
    serialize_utf8 other("RULE");
    core.Generate(&other);
    EXPECT_TRUE(other.children().empty());
    EXPECT_EQ(other.get_value(), "");
}

// Saves a record, loads it into a fresh one and compares the texts. The options set here differ
// from the defaults, so a value lost on the way would fall back to its default and show.
TEST_F(ZZSBiCoreTest, SidesAndOptionsRoundTrip) {
    ZZSBiCore core;
    core.m_Left.m_vecRows = {MakeRow(gCmd::kAdd, {1, 20}, {2, 30}, {0, 50}),
                             MakeRow(gCmd::kDiv, {0, 90}, {1, 9}, {0, 10})};
    // A disabled row must survive saving with its switch off, not be dropped.
    core.m_Left.m_vecRows[1].m_bEnabled = false;
    core.m_Left.m_nStep = 1;
    core.m_Left.m_Bracket.m_small = 1;
    core.m_Left.m_DisResult = {3, 77};
    core.m_Right.m_vecRows = {MakeRow(gCmd::kMul, {1, 9}, {1, 9}, {0, 81})};
    core.m_Right.m_nStep = 1;
    core.m_Ad.m_strReplace = L"__";
    core.m_Ad.m_bEqual = false;
    core.m_Ad.m_SmallRange = {2, 5};
    core.m_Ad.m_bDisCalcResult = false;

    serialize_utf8 node;
    ASSERT_TRUE(node.load(CoreText(core)));
    ZZSBiCore loaded;
    ASSERT_TRUE(loaded.Load(&node));
    EXPECT_EQ(CoreText(loaded), CoreText(core));
    // Equal texts alone would not reveal a field that Generate fails to write, as it would be
    // absent from both. The fields are therefore checked one by one too.
    ASSERT_EQ(loaded.m_Left.m_vecRows.size(), 2u);
    EXPECT_FALSE(loaded.m_Left.m_vecRows[1].m_bEnabled);
    EXPECT_EQ(loaded.m_Left.m_vecRows[1].m_nOpe, gCmd::kDiv);
    EXPECT_TRUE(loaded.m_Left.m_bLeft);
    EXPECT_FALSE(loaded.m_Right.m_bLeft);
    EXPECT_EQ(loaded.m_Right.m_vecRows[0].m_nOpe, gCmd::kMul);
    EXPECT_EQ(loaded.m_Left.m_DisResult.m_from, 3);
    EXPECT_EQ(loaded.m_Ad.m_strReplace, L"__");
    EXPECT_FALSE(loaded.m_Ad.m_bEqual);
    EXPECT_EQ(loaded.m_Ad.m_SmallRange.m_to, 5);
    EXPECT_FALSE(loaded.m_Ad.m_bDisCalcResult);
    EXPECT_TRUE(TakeNotices().empty());
}

// A missing attribute does not mean the constructed default: a new record has its flags on, but an
// absent flag reads as off. The marker returns to ○ even though the object held another one, while
// a missing range child leaves the range untouched.
TEST_F(ZZSBiCoreTest, OptionsMissingAttributesReadAsMarkerAndRelationsOff) {
    serialize_utf8 node("ADVANCE");
    ZZSBiAd ad;
    ad.m_strReplace = L"__";
    ASSERT_TRUE(ad.Load(&node));
    EXPECT_EQ(ad.m_strReplace, L"\u25CB");
    EXPECT_FALSE(ad.m_bSmall);
    EXPECT_FALSE(ad.m_bEqual);
    EXPECT_FALSE(ad.m_bBig);
    EXPECT_FALSE(ad.m_bDisCalcResult);
    EXPECT_EQ(ad.m_SmallRange.m_from, 1);  // a missing range keeps its own
    EXPECT_FALSE(ad.Load(nullptr));
}

// Hostile texts are refused and change nothing.
TEST_F(ZZSBiCoreTest, RefusedLoadsChangeNothing) {
    // Both sides get a row, so that a refused load has rows it could wrongly take out of the node.
    ZZSBiCore good;
    good.m_Left.m_vecRows = {MakeRow(gCmd::kAdd, {1, 20}, {2, 30}, {0, 50})};
    good.m_Right.m_vecRows = {MakeRow(gCmd::kSub, {1, 20}, {2, 30}, {0, 50})};
    const std::string goodText = CoreText(good);
    // Each case spoils one thing in a freshly parsed copy of the good text; notice tells whether
    // the refusal must also raise a user notice.
    struct Case {
        const char* what;
        std::function<void(serialize_utf8&)> spoil;
        bool notice;
    };
    // A wrong type or a missing node is refused without a notice, while values out of bounds and
    // too many rows raise one.
    const std::vector<Case> cases = {
        {"wrong core type", [](serialize_utf8& n) { n.set_attr("CORE", "1042"); }, false},
        {"no ADVANCE", [](serialize_utf8& n) { n.remove_children("ADVANCE"); }, false},
        {"no LCORE", [](serialize_utf8& n) { n.remove_children("LCORE"); }, false},
        {"no RCORE", [](serialize_utf8& n) { n.remove_children("RCORE"); }, false},
        {"side without RESULT",
         [](serialize_utf8& n) { n.find_child("RCORE")->remove_children("RESULT"); }, false},
        {"side without ADVANCE",
         [](serialize_utf8& n) { n.find_child("LCORE")->remove_children("ADVANCE"); }, false},
        {"eleven steps",
         [](serialize_utf8& n) {
             n.find_child("LCORE")->find_child("RESULT")->set_attr("STEP", "11");
         },
         true},
        {"negative steps",
         [](serialize_utf8& n) {
             n.find_child("RCORE")->find_child("RESULT")->set_attr("STEP", "-1");
         },
         true},
        {"six rows",
         [](serialize_utf8& n) {
             ZZSCoreRow row;
             // The left side already holds one row, so the node ends up with seven.
             for (int i = 0; i < 6; ++i)
                 row.Generate(n.find_child("LCORE")->add_child("ROW"));
         },
         true},
        {"inverted result",
         [](serialize_utf8& n) {
             serialize_utf8* r = n.find_child("LCORE")->find_child("RESULT");
             r->find_child("DISRESULT")->set_attr("F", "9");
             r->find_child("DISRESULT")->set_attr("T", "2");
         },
         true},
        {"inverted difference",
         [](serialize_utf8& n) {
             // BIGRANGE ends at 9 by default, so a start of 20 turns it upside down.
             n.find_child("ADVANCE")->find_child("BIGRANGE")->set_attr("F", "20");
         },
         true},
    };
    for (const Case& c : cases) {
        serialize_utf8 node;
        ASSERT_TRUE(node.load(goodText));
        c.spoil(node);
        // Taken after the spoiling and before the load, so the later comparison shows only what
        // Load itself did to the node.
        const std::string spoiled = node.generate();
        ZZSBiCore target;
        // The target starts with values found neither in the defaults nor in the good text, so a
        // load that resets or half fills it before refusing is caught.
        target.m_Left.m_DisResult = {5, 6};
        target.m_Ad.m_strReplace = L"__";
        const std::string before = CoreText(target);
        EXPECT_FALSE(target.Load(&node)) << c.what;
        EXPECT_EQ(CoreText(target), before) << c.what;
        EXPECT_EQ(node.generate(), spoiled) << c.what;  // the rows stay in the node
        EXPECT_EQ(TakeNotices().size(), c.notice ? 1u : 0u) << c.what;
    }
    // The wrong core type is reported as a diagnostic by the head's check.
    EXPECT_EQ(service_.diagnostics.size(), 1u);
    service_.diagnostics.clear();
}

// An accepted load takes the "ROW" children out of the node it read, and nothing else.
TEST_F(ZZSBiCoreTest, LoadTakesTheRowsOutOfTheNode) {
    ZZSBiCore core;
    core.m_Left.m_vecRows = {MakeRow(gCmd::kAdd, {1, 20}, {2, 30}, {0, 50}),
                             MakeRow(gCmd::kMul, {1, 9}, {1, 9}, {0, 81})};
    core.m_Right.m_vecRows = {MakeRow(gCmd::kSub, {1, 20}, {2, 30}, {0, 50})};
    serialize_utf8 node;
    ASSERT_TRUE(node.load(CoreText(core)));
    ZZSBiCore loaded;
    ASSERT_TRUE(loaded.Load(&node));
    EXPECT_EQ(loaded.m_Left.m_vecRows.size(), 2u);
    // The same record without its rows: its text is exactly what should remain in the node after
    // the load.
    ZZSBiCore bare = core;
    bare.m_Left.m_vecRows.clear();
    bare.m_Right.m_vecRows.clear();
    EXPECT_EQ(node.generate(), CoreText(bare));

    // A side loaded on its own takes its rows out in the same way, without the core around it.
    serialize_utf8 side("LCORE");
    core.m_Left.Generate(&side);
    ZZSBiSide read(false);
    ASSERT_TRUE(read.Load(&side));
    EXPECT_EQ(read.m_vecRows.size(), 2u);
    EXPECT_EQ(side.find_child("ROW"), nullptr);
    EXPECT_NE(side.find_child("RESULT"), nullptr);
}

// The side is built as a left one but reads a node named RCORE, and the node's name wins. A name
// that belongs to neither side is refused.
TEST_F(ZZSBiCoreTest, SideLoadTakesItsFlagFromTheNodeName) {
    ZZSBiSide side(true);
    serialize_utf8 node("RCORE");
    ZZSBiSide(false).Generate(&node);
    ASSERT_TRUE(side.Load(&node));
    EXPECT_FALSE(side.m_bLeft);
    serialize_utf8 wrong("CORE");
    EXPECT_FALSE(side.Load(&wrong));
    // A side writes only into a node of its own name.
    serialize_utf8 foreign("LCORE");
    ZZSBiSide(false).Generate(&foreign);
    EXPECT_TRUE(foreign.children().empty());
}

// Every notice of the side check, and the sides that pass.
TEST_F(ZZSBiCoreTest, SideCheckNotices) {
    ZZSCoreRow badDivision = MakeRow(gCmd::kDiv, {0, 100}, {0, 9}, {0, 100});
    // Runs the row's own check to obtain its notice, so the table below can expect that text
    // without copying it. TakeNotices also clears it away before the cases run.
    const std::wstring badDivisionNotice = [&] {
        badDivision.Check();
        std::vector<std::wstring> n = TakeNotices();
        return n.empty() ? std::wstring() : n.front();
    }();
    // An empty text means "passes" in the table, so a missing notice here would turn the bad row's
    // case into its opposite.
    ASSERT_FALSE(badDivisionNotice.empty());
    Bracket oneSmall;
    oneSmall.m_small = 1;

    // Each case changes a fresh default side, whose result range is 0 to 100, and names the one
    // notice that Check must raise.
    struct Case {
        const char* what;
        std::function<void(ZZSBiSide&)> set;
        std::wstring notice;  // empty: passes
    };
    const std::vector<Case> cases = {
        {"bare number", [](ZZSBiSide&) {}, L""},
        {"five steps of one row of five",
         [](ZZSBiSide& s) {
             s.m_vecRows = {MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {0, 100})};
             // A row counts as often as m_nCount says, so this single row holds exactly the five
             // steps asked for.
             s.m_vecRows[0].m_nCount = 5;
             s.m_nStep = 5;
         },
         L""},
        {"disabled row only, STEP 0",
         [](ZZSBiSide& s) {
             // The result 500 to 600 lies outside the side's 0 to 100, yet the side passes,
             // because a disabled row is not held against it.
             s.m_vecRows = {MakeRow(gCmd::kAdd, {0, 1}, {0, 1}, {500, 600})};
             s.m_vecRows[0].m_bEnabled = false;
         },
         L""},
        {"a row that fails its own check",
         [&](ZZSBiSide& s) {
             s.m_vecRows = {badDivision};
             s.m_nStep = 1;
         },
         badDivisionNotice},
        {"brackets without steps", [&](ZZSBiSide& s) { s.m_Bracket = oneSmall; },
         oneSmall.CheckMessage(0)},
        {"no rows, STEP 1", [](ZZSBiSide& s) { s.m_nStep = 1; }, RangeNotice(kStepsLabel)},
        {"more steps than the rows hold",
         [](ZZSBiSide& s) {
             s.m_vecRows = {MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {0, 100})};
             s.m_nStep = 2;
         },
         RangeNotice(kStepsLabel)},
        {"negative result bound",
         [](ZZSBiSide& s) {
             s.m_DisResult = {-1, 5};
         },
         RangeNotice(kResultLabel)},
        {"inverted result",
         [](ZZSBiSide& s) {
             s.m_DisResult = {7, 5};
         },
         RangeNotice(kResultLabel)},
        {"result meets no row",
         [](ZZSBiSide& s) {
             // The row yields 150 to 200 and the side accepts 0 to 100, so the two ranges share no
             // value.
             s.m_vecRows = {MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {150, 200})};
             s.m_nStep = 1;
         },
         kResultUnmet},
        // Unlike the integer rule's, a side with enabled rows must meet it without steps too.
        {"result meets no row without steps",
         [](ZZSBiSide& s) {
             s.m_vecRows = {MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {150, 200})};
             s.m_nStep = 0;
         },
         kResultUnmet},
        {"eleven steps",
         [](ZZSBiSide& s) {
             s.m_vecRows = {MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {0, 100}),
                            MakeRow(gCmd::kSub, {0, 100}, {0, 100}, {0, 100})};
             // The counts add up to 10 + 1 = 11, which covers the eleven steps. The check against
             // the rows' total therefore passes, and only the limit of ten can refuse.
             s.m_vecRows[0].m_nCount = 10;
             s.m_vecRows[1].m_nCount = 1;
             s.m_nStep = 11;
         },
         kTooManySteps},
        {"six rows", [](ZZSBiSide& s) { s.m_vecRows.assign(6, ZZSCoreRow()); }, kTooManyRowsNotice},
    };
    // The whole table runs for a left and a right side, as the notices must not depend on which
    // side it is.
    for (bool left : {true, false}) {
        for (const Case& c : cases) {
            ZZSBiSide side(left);
            c.set(side);
            EXPECT_EQ(side.Check(), c.notice.empty()) << c.what;
            std::vector<std::wstring> notices = TakeNotices();
            if (c.notice.empty()) {
                EXPECT_TRUE(notices.empty()) << c.what;
            } else {
                // Exactly one notice is allowed: a failing check reports one problem, not a list.
                ASSERT_EQ(notices.size(), 1u) << c.what;
                EXPECT_EQ(notices[0], c.notice) << c.what;
            }
        }
    }
}

// Faults are put in several places and mended one at a time, so each notice shows which check
// comes next.
TEST_F(ZZSBiCoreTest, CoreCheckTakesLeftThenRightThenCount) {
    ZZSBiCore core;
    // A nonzero number of wanted problems keeps the count check satisfied until the end of the
    // test.
    core.m_RHData.wanted.store(20);
    EXPECT_TRUE(core.Check());
    // Both sides are now wrong: the right wants a step without having rows, and the left has the
    // inverted range 7 to 5. Only the left's notice may appear.
    core.m_Right.m_nStep = 1;
    core.m_Left.m_DisResult = {7, 5};
    EXPECT_FALSE(core.Check());
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{RangeNotice(kResultLabel)});
    // With the left side mended, the right side's step notice comes through.
    core.m_Left.m_DisResult = {0, 5};
    EXPECT_FALSE(core.Check());
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{RangeNotice(kStepsLabel)});
    core.m_Right.m_nStep = 0;
    // Both sides pass now, so the check reaches the count, whose notice says that the number of
    // problems cannot be 0.
    core.m_RHData.wanted.store(0);
    EXPECT_FALSE(core.Check());
    EXPECT_EQ(TakeNotices(),
              std::vector<std::wstring>{L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u4E3A0\uFF01"});
}

}  // namespace
