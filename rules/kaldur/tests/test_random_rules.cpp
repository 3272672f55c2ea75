// Random rules generated on the test's thread (the run data's generation step, no pools), and
// every problem checked by the oracle of ExprOracle.h against the rule it came from: its value,
// its brackets, its operations per row and every operand and result within the range the row
// gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/tests/ExprOracle.h"
#include "rules/kaldur/tests/EngineTestSupport.h"
#include "testsupport/KeptInputs.h"

namespace {

using namespace std::chrono_literals;

// Both ends can come up: Rand(1, 4) takes the draw modulo 4, 0 to 3, and adds 1. hi must not be
// below lo; with hi = lo - 1 the modulus would be 0.
int Rand(int lo, int hi) {
    return lo + crt_rand() % (hi - lo + 1);
}

// Two draws put in order, so that from is not above to whichever came first; two equal draws give
// a range of a single value.
ZSRange RandRange(int lo, int hi) {
    const int a = Rand(lo, hi), b = Rand(lo, hi);
    return ZSRange(std::min(a, b), std::max(a, b));
}

// Turns a row's operation code into the character found in a parsed node's op, so that Check can
// look up the row behind each operation. Any code other than the first three counts as division.
wchar_t SymbolOf(int op) {
    switch (op) {
        case gCmd::kAdd:
            return oracle::kAdd;
        case gCmd::kSub:
            return oracle::kSub;
        case gCmd::kMul:
            return oracle::kMul;
        default:
            return oracle::kDiv;
    }
}

// A rule of one to four rows of different operations, 1 to 4 steps, maybe brackets, maybe
// digit filters, some ranges following the final result.
ZZSCore RandomRule() {
    std::vector<int> ops = {gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv};
    // Shuffles the four operations from the back, swapping each place with one at or before it.
    for (size_t i = ops.size(); i > 1; --i)
        std::swap(ops[i - 1], ops[static_cast<size_t>(crt_rand()) % i]);
    // Cutting the shuffled list leaves one to four operations with no repeats, which Check needs
    // because it finds rows by symbol alone.
    ops.resize(static_cast<size_t>(Rand(1, 4)));
    std::vector<ZZSCoreRow> rows;
    // Sum of the rows' counts: the most operations that the rows together allow.
    int held = 0;
    for (int op : ops) {
        ZZSCoreRow row;
        switch (op) {
            case gCmd::kAdd:
                row = Row(op, RandRange(0, 120), RandRange(0, 120), RandRange(0, 300));
                break;
            case gCmd::kSub:
                row = Row(op, RandRange(10, 300), RandRange(0, 80), RandRange(0, 300));
                break;
            case gCmd::kMul:
                row = Row(op, RandRange(0, 15), RandRange(0, 15), RandRange(0, 300));
                break;
            default:
                // The divisor's range may start at 0 here; InRun raises such a start to 1 when the
                // problems are checked.
                row = Row(op, RandRange(0, 200), RandRange(0, 12), RandRange(0, 30));
                break;
        }
        // ML and MR are for operands that are themselves results of an operation, DL and DR for
        // plain numbers.
        row.ML = RandRange(0, 300);
        row.MR = RandRange(0, 300);
        row.m_nCount = Rand(1, 3);
        // About one flag in six is set; a set flag puts the final-result range in place of the
        // row's own for that operand or result.
        for (bool* flag : {&row.DL_A, &row.ML_A, &row.DR_A, &row.MR_A, &row.MV_A})
            *flag = crt_rand() % 6 == 0;
        if (crt_rand() % 4 == 0)
            row.MV.SetFilterText("0_1022;");  // units digit not 0
        if (crt_rand() % 4 == 0)
            row.DL.SetFilterText("0_341;");  // units digit even
        held += row.m_nCount;
        rows.push_back(row);
    }
    // The steps never exceed what the rows hold: counts 1 and 2 make held 3, so 1 to 3 steps are
    // drawn, and four rows of 3 are still cut to 4.
    ZZSCore core = MakeCore(rows, Rand(1, std::min(held, 4)), RandRange(0, 300), 10);
    if (crt_rand() % 4 == 0)
        core.m_DisResult.SetFilterText("0_682;");  // units digit odd
    // One bracket needs a second operation outside it to have any effect, and a middle one round a
    // small one needs a third, hence the limits of 2 and 3 steps.
    if (core.m_nStep >= 2 && crt_rand() % 3 == 0)
        core.m_Bracket.m_small = 1;
    if (core.m_nStep >= 3 && crt_rand() % 3 == 0)
        core.m_Bracket.m_middle = core.m_Bracket.m_small = 1;
    return core;
}

// The range a row gives an operand in a run: the final result where the row follows it; a
// divisor from 1.
ZSRange InRun(const ZZSCore& core, const ZZSCoreRow& row, const ZSRange& range, bool follow,
              bool divisor) {
    // A followed range is taken whole, with the filter of the final result. The divisor's start is
    // raised after that choice, so a followed 0 to 100 becomes 1 to 100 just as the row's own 0 to
    // 12 becomes 1 to 12.
    ZSRange r = follow ? core.m_DisResult : range;
    if (divisor && row.m_nOpe == gCmd::kDiv && r.m_from == 0)
        r.m_from = 1;
    return r;
}

bool Within(int64_t v, const ZSRange& r) {
    return v >= r.m_from && v <= r.m_to && oracle::PassesFilter(v, r.GetFilterText());
}

// What is wrong with one problem of the rule; "" when nothing is.
std::string Check(const ZZSCore& core, const std::wstring& question, const std::wstring& answer) {
    if (question.empty() || question.back() != oracle::kEq)
        return "the question does not end with the equals sign";
    // The parser is given the expression alone, without the closing equals sign.
    auto tree = oracle::Parser(question.substr(0, question.size() - 1)).Parse();
    if (!tree)
        return "the question does not parse";
    const auto value = oracle::Eval(*tree);
    if (!value)
        return "the question has no whole value";
    // The answer has to repeat the question to the last character: for 3 plus 4 it is the same
    // text with 7 after the equals sign.
    if (answer != question + std::to_wstring(*value))
        return "the answer is not the question's value";
    if (!Within(*value, core.m_DisResult))
        return "the value is outside the final-result range";
    // Slots 1 to 3 are compared with the small, middle and large counts and slot 4 must stay 0;
    // slot 0 is not compared.
    int brackets[5] = {};
    const std::string why = oracle::CheckBrackets(*tree, brackets);
    if (!why.empty())
        return why;
    if (brackets[1] != static_cast<int>(core.m_Bracket.m_small) ||
        brackets[2] != static_cast<int>(core.m_Bracket.m_middle) ||
        brackets[3] != static_cast<int>(core.m_Bracket.m_large) || brackets[4] != 0)
        return "other bracket counts than the rule's";

    // Holds one row for each symbol, so a rule passed to Check must not have two rows of the same
    // operation: the later would replace the earlier.
    std::map<wchar_t, const ZZSCoreRow*> rowOf;
    for (const ZZSCoreRow& row : core.m_vecRows)
        rowOf[SymbolOf(row.m_nOpe)] = &row;
    std::map<wchar_t, int> used;
    std::string wrong;
    // A std::function because the lambda calls itself by name. It visits both operands before the
    // operation itself and keeps going after a fault, so wrong ends up with the last one found.
    std::function<int64_t(const oracle::Node&)> walk = [&](const oracle::Node& node) -> int64_t {
        if (node.leaf)
            return node.value;
        const int64_t l = walk(*node.left);
        const int64_t r = walk(*node.right);
        const int64_t v = *oracle::Eval(node);
        auto it = rowOf.find(node.op);
        if (it == rowOf.end()) {
            wrong = "an operation of no row";
            return v;
        }
        const ZZSCoreRow& row = *it->second;
        ++used[node.op];
        // The kind of operand picks the range. In (2 + 3) × 4 the multiplication row checks 5
        // against ML, being a result, and 4 against DR, being a plain number.
        const ZSRange left = node.left->leaf ? InRun(core, row, row.DL, row.DL_A, false)
                                             : InRun(core, row, row.ML, row.ML_A, false);
        const ZSRange right = node.right->leaf ? InRun(core, row, row.DR, row.DR_A, true)
                                               : InRun(core, row, row.MR, row.MR_A, true);
        if (!Within(l, left))
            wrong = "a left operand outside its range";
        if (!Within(r, right))
            wrong = "a right operand outside its range";
        if (!Within(v, InRun(core, row, row.MV, row.MV_A, false)))
            wrong = "a result outside its range";
        return v;
    };
    walk(*tree);
    if (!wrong.empty())
        return wrong;
    int steps = 0;
    // Symbols are counted only after their row was found, so rowOf[symbol] meets an existing entry
    // here and does not insert a null one.
    for (const auto& [symbol, count] : used) {
        steps += count;
        if (count > rowOf[symbol]->m_nCount)
            return "a row used more often than its count";
    }
    if (steps != core.m_nStep)
        return "another number of operations than the steps";
    return "";
}

// Puts a bus of its own in the global pointer for the length of a test and takes it out again,
// after checking that nothing was reported to it.
class RandomRules : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        const auto diagnostics = bus_.Diagnostics();
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
        SetTivolkPtr(nullptr);
    }
    EngineBus bus_;
};

}  // namespace

TEST_F(RandomRules, EveryProblemKeepsToItsRuleAndNoneRepeats) {
    crt_srand(2024);
    std::vector<ZZSCore> rules;
    // Rules that cannot run are thrown away and drawn again, so the loop goes on until 100 usable
    // ones are found.
    while (rules.size() < 100) {
        ZZSCore core = RandomRule();
        if (ZZSRunData::CheckRunnable(core).empty())
            rules.push_back(core);
    }
    int problems = 0;
    for (const ZZSCore& core : rules) {
        ZZSRunData run;
        run.SetIdleLimit(100ms);
        ASSERT_TRUE(run.Prepare(core));
        // Stops at the limit or at the first step that returns false, so a rule may end with fewer
        // problems than its limit.
        while (run.m_RHData.produced.load() < run.m_RHData.limit.load() && run.GenerateStep()) {
        }
        // A new set for each rule: a question may come up again under another rule, but not twice
        // in one run.
        std::set<std::wstring> questions;
        for (size_t i = 0; i < run.m_SaveData.GetSize(); ++i) {
            const auto& [question, answer] = run.m_SaveData.GetProblem(i);
            EXPECT_EQ(Check(core, question, answer), "") << ToUtf8(answer);
            EXPECT_TRUE(questions.insert(question).second) << ToUtf8(question);
            ++problems;
        }
        EXPECT_EQ(run.FailedAttempts(), 0);
    }
    // A floor for the whole test, six problems a rule on average, so that runs which produce next
    // to nothing cannot pass unnoticed.
    EXPECT_GE(problems, 600);
}

// Kept rule texts through load, check, write and read again, and 16 generation steps whose
// problems keep to the rule. A text holding a value that could not be written back (a digit
// filter with 0xFE) is refused when it is read, changing nothing.
TEST_F(RandomRules, KeptRuleTextsLoadWholeOrNotAtAll) {
    const std::map<std::string, bool> loads = {
        {"filter-frame-byte.rule", false},
        {"four-slow-steps.rule", true},   // ×, ÷, ＋ in four steps
        {"slow-mul-div-add.rule", true},  // ×, ÷, ＋: many candidates without a divisor
    };
    const auto texts = KeptInputs("integer_rule");
    // With the lookup by name below, this fails both when a kept file has no entry here and when
    // an entry has lost its file.
    EXPECT_EQ(texts.size(), loads.size());
    for (const auto& [file, text] : texts) {
        SCOPED_TRACE(file);
        ASSERT_EQ(loads.count(file), 1u) << "a kept input without its expected result";
        serialize_utf8 rule;
        ASSERT_TRUE(rule.load(text));
        ASSERT_NE(rule.find_child("CORE"), nullptr);
        ZZSCore core;
        // A marker unlike a default range: a refused Load that had already written the result
        // range would show.
        core.m_DisResult = ZSRange(5, 6);
        ASSERT_EQ(core.Load(rule.find_child("CORE")), loads.at(file));
        if (!loads.at(file)) {
            EXPECT_EQ(core.m_DisResult.m_from, 5);  // nothing changed
            EXPECT_TRUE(core.m_vecRows.empty());
            continue;
        }
        ASSERT_TRUE(core.m_RHData.Load(rule.find_child("RH"), 0));
        ASSERT_TRUE(core.Check());
        const std::string written = RuleText(core);
        serialize_utf8 again;
        ASSERT_TRUE(again.load(written));
        ZZSCore back;
        ASSERT_TRUE(back.Load(again.find_child("CORE")));
        ASSERT_TRUE(back.m_RHData.Load(again.find_child("RH"), 0));
        // The second writing is compared with the first, not with the kept text, which need not be
        // laid out as RuleText writes it.
        EXPECT_EQ(RuleText(back), written);

        crt_srand(27);
        ZZSRunData run;
        run.SetIdleLimit(100ms);
        ASSERT_TRUE(run.Prepare(core));
        for (int step = 0; step < 16 && run.GenerateStep(); ++step) {
        }
        EXPECT_GT(run.m_SaveData.GetSize(), 0u);
        for (size_t i = 0; i < run.m_SaveData.GetSize(); ++i) {
            const auto& [question, answer] = run.m_SaveData.GetProblem(i);
            EXPECT_EQ(Check(core, question, answer), "") << ToUtf8(answer);
        }
    }
}
