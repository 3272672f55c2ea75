#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "numkinds/YouHuaSt.h"
#include "rulecommon/engine/PollGate.h"
#include "rulerows/intcore/ZZSCoreRow.h"
#include "rulerows/intcore/iTreeZSOpe.h"
#include "rulerows/intcore/tests/ExprBuild.h"
#include "rulerows/intcore/tests/ExprOracle.h"

namespace {

YouHuaSt With(std::initializer_list<YouHuaSt::Switch> switches) {
    YouHuaSt y;
    for (auto s : switches)
        y.Set(s, 1);
    return y;
}

}  // namespace

TEST(ZZSExpr, BracketsFollowPrecedenceAndNest) {
    const struct {
        E e;
        const wchar_t* text;
    } cases[] = {
        {E(8) - (E(5) - E(3)), L"8\uFF0D(5\uFF0D3)"},
        {(E(8) - E(5)) - E(3), L"8\uFF0D5\uFF0D3"},
        {E(2) * (E(3) * E(4)), L"2\u00D7(3\u00D74)"},
        {E(2) + E(3) * E(4), L"2\uFF0B3\u00D74"},
        {(E(2) + E(3)) * E(4), L"(2\uFF0B3)\u00D74"},
        {((E(2) + E(3)) * E(4) - E(2)) / E(2), L"[(2\uFF0B3)\u00D74\uFF0D2]\u00F72"},
        {E(24) / (E(2) * (E(7) - (E(5) - E(1)))), L"24\u00F7{2\u00D7[7\uFF0D(5\uFF0D1)]}"},
        {E(9) - (E(8) - (E(7) - (E(6) - (E(5) - E(4))))),
         L"9\uFF0D\u30168\uFF0D{7\uFF0D[6\uFF0D(5\uFF0D4)]}\u3017"},
    };
    for (const auto& c : cases) {
        const ZZSExpr expr = ToExpr(c.e);
        EXPECT_EQ(expr.GetExprText(), c.text);
        EXPECT_TRUE(expr.Verify());
        // The oracle reads the text back to the same value with the same bracket rule.
        auto parsed = oracle::Parser(expr.GetExprText()).Parse();
        ASSERT_TRUE(parsed);
        int counts[5] = {};
        EXPECT_EQ(oracle::CheckBrackets(*parsed, counts), "");
        EXPECT_EQ(oracle::Eval(*parsed), c.e.value);
    }
}

TEST(ZZSExpr, DuplicateKeysNameOperandsWithTheirSigns) {
    EXPECT_EQ(ToExpr(E(3) + E(4)).GetDupKey(), L"3\uFF0B;\uFF0B4;");
    EXPECT_EQ(ToExpr((E(1) + E(2)) * E(3)).GetDupKey(), L"1\uFF0B;\uFF0B2;\u00D73;");
    // Brackets do not enter the key.
    EXPECT_EQ(ToExpr(E(9) - (E(4) - E(1))).GetDupKey(), L"9\uFF0D;4\uFF0D;\uFF0D1;");
}

TEST(ZZSExpr, SimplificationKeepsTheValueAndHidesOnlyAtTheRoot) {
    const struct {
        E e;
        YouHuaSt y;
        const wchar_t* text;
    } cases[] = {
        {E(7) + E(0), With({YouHuaSt::kA0}), L"7"},
        {(E(7) + E(0)) * E(2), With({YouHuaSt::kA0}), L"7\u00D72"},
        {E(7) - E(0), With({YouHuaSt::kS0}), L"7"},
        {E(0) + E(5), With({YouHuaSt::k0A}), L"5"},
        {E(1) * (E(2) + E(3)), With({YouHuaSt::k1M}), L"2\uFF0B3"},
        {E(8) - (E(5) * E(1)), With({YouHuaSt::kM1}), L"8\uFF0D5"},
        {E(8) - (E(6) / E(1)), With({YouHuaSt::kD1}), L"8\uFF0D6"},
        {E(3) + E(4) * E(0), With({YouHuaSt::kM0}), L"3\uFF0B0"},
        {E(7) * E(0), With({YouHuaSt::kM0}), L"0"},
        {E(0) * (E(2) + E(3)), With({YouHuaSt::k0M}), L"0"},
        {E(9) - E(0) / E(3), With({YouHuaSt::k0D}), L"9\uFF0D0"},
        // Below the root a replaced operation can lift a subexpression whose brackets then
        // follow the new neighbour: 8 − (0 + (5 − 3)) becomes 8 − (5 − 3).
        {E(8) - (E(0) + (E(5) - E(3))), With({YouHuaSt::k0A}), L"8\uFF0D(5\uFF0D3)"},
        // Switches that are off change nothing.
        {E(7) + E(0), With({YouHuaSt::kS0}), L"7\uFF0B0"},
    };
    for (const auto& c : cases) {
        const ZZSExpr expr = ToExpr(c.e);
        const ZZSExpr shown = expr.Simplified(c.y);
        EXPECT_EQ(shown.GetExprText(), c.text);
        EXPECT_TRUE(shown.Verify());
        EXPECT_EQ(shown.GetValue(), expr.GetValue());
        EXPECT_EQ(expr.Simplified(YouHuaSt()).GetExprText(), expr.GetExprText());
    }
}

TEST(ZZSExpr, VerifyRefusesAFillingThatDoesNotAddUp) {
    ZZSExpr ok = ToExpr(E(12) / E(4) + E(2));
    EXPECT_TRUE(ok.Verify());

    ZZSExpr::Operand a, b;
    a.value = 7;
    b.value = 2;
    ZZSExpr inexact;  // 7 ÷ 2 stored as 3
    inexact.Add(gCmd::kDiv, 0, a, b, 3);
    inexact.Finish();
    EXPECT_FALSE(inexact.Verify());

    ZZSExpr wrong;  // 7 + 2 stored as 10
    wrong.Add(gCmd::kAdd, 0, a, b, 10);
    wrong.Finish();
    EXPECT_FALSE(wrong.Verify());

    b.value = 0;
    ZZSExpr byZero;
    byZero.Add(gCmd::kDiv, 0, b, b, 0);
    byZero.Finish();
    EXPECT_FALSE(byZero.Verify());
}

// ---- shapes

namespace {

// A tree without a run: shapes only.
class ShapeTree : public iTreeZSOpe {
public:
    ShapeTree(const std::vector<int>& sequence, const std::vector<int>& codes)
        : iTreeZSOpe(sequence, codes) {}
    const ZZSCoreRow& GetRow(int) const override { return row_; }
    bool IsDone() override { return false; }
    bool IsTried(const std::wstring&) override { return false; }
    void MarkTried(const std::wstring&) override {}
    const ZSRange& GetFinalRange() const override { return final_; }
    bool Accept() override { return false; }
    void MarkValueTried() override {}
    const YouHuaSt& GetYouHua() const override { return youHua_; }

private:
    ZZSCoreRow row_;
    ZSRange final_{0, 100};
    YouHuaSt youHua_;
};

// Counts the bracket pairs of a shape text by their opening characters.
int TextSignature(const std::wstring& text) {
    int sum = 0;
    for (wchar_t c : text) {
        sum += c == L'(' ? 1 : c == L'[' ? 16 : c == L'{' ? 256 : c == L'\u3016' ? 4096 : 0;
    }
    return sum;
}

}  // namespace

TEST(OperationTree, TheCycleVisitsEveryShapeOnceFromTheBracketFreeOne) {
    const std::vector<int> codes = {gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv};
    const uint64_t catalan[] = {1, 1, 2, 5, 14, 42, 132, 429, 1430, 4862, 16796};
    for (int steps = 1; steps <= 7; ++steps) {
        std::vector<int> sequence;
        for (int i = 0; i < steps; ++i)
            sequence.push_back((i * 7 + steps) % 4);
        ShapeTree tree(sequence, codes);
        ASSERT_EQ(tree.GetShapeCount(), catalan[steps]);
        EXPECT_EQ(tree.GetBracketSignature(), 0);
        std::set<std::wstring> seen;
        int bracketFree = 0;
        for (uint64_t k = 0; k < tree.GetShapeCount(); ++k) {
            const std::wstring text = tree.GetShapeText();
            EXPECT_TRUE(seen.insert(text).second) << "shape repeated";
            EXPECT_EQ(tree.GetBracketSignature(), TextSignature(text));
            bracketFree += tree.GetBracketSignature() == 0;
            tree.NextShape();
        }
        EXPECT_EQ(bracketFree, 1);
        EXPECT_EQ(tree.GetShapeIndex(), 0u);
    }
}

// An empty sequence is a single leaf: one shape without brackets, whose filling offers every
// value of the final-result range once.
TEST(OperationTree, AnEmptySequenceIsOneLeafWalkingTheFinalRange) {
    class LeafTree : public ShapeTree {
    public:
        LeafTree() : ShapeTree({}, {gCmd::kAdd}) {}
        bool Accept() override {
            seen.push_back(LeafValue());
            return false;
        }
        std::vector<int> seen;
    } tree;
    EXPECT_TRUE(tree.IsLeaf());
    EXPECT_FALSE(tree.Empty());
    EXPECT_EQ(tree.GetShapeCount(), 1u);
    EXPECT_EQ(tree.GetBracketSignature(), 0);
    EXPECT_EQ(tree.GetShapeText(), L"#");
    EXPECT_TRUE(tree.ToExpr().Empty());
    EXPECT_FALSE(tree.TryShapes(0));
    std::vector<int> sorted = tree.seen;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(101);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    EXPECT_FALSE(ShapeTree(std::vector<int>(11, 0), {gCmd::kAdd}).IsLeaf());
    EXPECT_TRUE(ShapeTree(std::vector<int>(11, 0), {gCmd::kAdd}).Empty());
}

// The walks ask whether the run is done only on some of their polls (the tree's gate), yet a
// walk ends soon after the run is done: within the gate's largest stride of polls, every filling
// offered being one poll at least; a run done before the walk begins offers nothing.
TEST(OperationTree, AWalkEndsSoonAfterItsRunIsDone) {
    // a + b over [0, 100]: 5151 fillings, each offered, none accepted.
    class DoneTree : public ShapeTree {
    public:
        explicit DoneTree(int doneAt) : ShapeTree({0}, {gCmd::kAdd}), doneAt_(doneAt) {}
        bool IsDone() override {
            ++asked;
            return offered >= doneAt_;
        }
        bool Accept() override {
            ++offered;
            return false;
        }
        int offered = 0;
        int asked = 0;

    private:
        int doneAt_;
    };
    DoneTree never(1 << 30);
    EXPECT_FALSE(never.TryShapes(0));
    EXPECT_EQ(never.offered, 5151);

    DoneTree midway(2000);
    midway.TryShapes(0);
    EXPECT_GE(midway.offered, 2000);
    EXPECT_LE(midway.offered, 2000 + static_cast<int>(PollGate::kStride));

    DoneTree before(0);
    EXPECT_TRUE(before.TryShapes(0));
    EXPECT_EQ(before.offered, 0);
    EXPECT_EQ(before.asked, 1);
}

// A walk that the run's end cuts short marks no value as tried: the value whose fillings it did
// not see to the end is walked again when the same store goes on into a later run (a group's
// sub-engine asked for more problems). Values walked to their end before are marked.
TEST(OperationTree, AWalkTheRunsEndCutsShortMarksNoValueTried) {
    // a + b over [0, 100]: 5151 fillings, each offered, none accepted; the run ends at the
    // 2000th.
    class CutTree : public ShapeTree {
    public:
        CutTree() : ShapeTree({0}, {gCmd::kAdd}) {}
        bool IsDone() override { return offered >= 2000; }
        bool Accept() override {
            ++offered;
            return false;
        }
        void MarkValueTried() override { ++(IsDone() ? marksOnceDone : marksBefore); }
        int offered = 0;
        int marksBefore = 0;
        int marksOnceDone = 0;
    };
    CutTree tree;
    tree.TryShapes(0);
    EXPECT_GE(tree.offered, 2000);
    EXPECT_GT(tree.marksBefore, 0);
    EXPECT_EQ(tree.marksOnceDone, 0);
}

TEST(OperationTree, TheFirstShapeReadsLeftToRightByPrecedence) {
    // Rows 0 ＋, 1 －, 2 ×, 3 ÷: a − b × c ÷ d + e has ＋ at the root (the last of the
    // lowest class).
    ShapeTree tree({1, 2, 3, 0}, {gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv});
    EXPECT_EQ(tree.GetShapeText(), L"#1@#2@#3@#0@");
    EXPECT_EQ(tree.Root()->ope, 0);
    ShapeTree one({2}, {gCmd::kAdd, gCmd::kSub, gCmd::kMul});
    EXPECT_EQ(one.GetShapeCount(), 1u);
    EXPECT_EQ(one.GetShapeText(), L"#2@");
}
