/*
 * Runs the integer rule's engine on settings built in code and checks the cells, notices and
 * weights that come out. A test writes a ZZSCore record as rule text, lets an engine Init from it,
 * starts the engine, waits for its task and takes the output, which reaches the test through the
 * fixture's bus or as a plain problem set. The order matters: Start follows a successful Init, and
 * results are read only after the task has ended. Settings with a known small number of distinct
 * problems make exact counts possible, and answers are recomputed by a separate evaluator.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/tests/ExprOracle.h"
#include "rules/kaldur/tests/EngineTestSupport.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;

const std::wstring kEq = L"\uFF1D";

// Fixture that puts a recording bus in place for the length of one test. Engines are locals of the
// test bodies, so they are destroyed before TearDown runs and before the bus goes. A test that
// provokes diagnostics on purpose has to clear them itself, since any left over fails it in
// TearDown.
class Engine : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        // The pool threads are joined first: a task still running could add a diagnostic after the
        // list was copied, or look for the bus after the pointer is cleared.
        bus_.JoinAll();
        const auto diagnostics = bus_.Diagnostics();
        // The streamed part is evaluated only when the expectation fails, so front() is not
        // reached on an empty list.
        EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
        SetTivolkPtr(nullptr);
    }
    // Repeats collapse in the set, so a run padded with repeated problems can still be compared
    // with the list of distinct ones.
    std::set<std::wstring> Questions() const {
        std::set<std::wstring> questions;
        for (const Cell& cell : bus_.cells)
            questions.insert(cell.question);
        return questions;
    }

    EngineBus bus_;
};

// One ＋ row whose ranges all follow the final-result range [0, 2]: six problems exist.
ZZSCore SixSums() {
    ZZSCoreRow row;  // ＋, every range follows the final result
    // The sums 0, 1 and 2 can be written in 1, 2 and 3 ways as ordered pairs, 6 in all, which is
    // four short of the 10 that MakeCore asks for by default.
    return MakeCore({row}, 1, ZSRange(0, 2));
}

// Only one problem reads differently however large the search: a × b + 5 with a × b = 0
// shows "5＝5" for every b up to 10^9 once 0M, M0 and 0A simplify it.
ZZSCore OneOfABillion() {
    // The × row must give 0, so its fillings are 0 × b and 1 × 0. The ＋ row takes only 0 on the
    // left and 5 on the right, which puts the product on the left, and the final range [5, 5]
    // keeps a product of 0 from being the last step.
    ZZSCore core = MakeCore(
        {Row(gCmd::kMul, {0, 1}, {0, 1000000000}, {0, 0}), Row(gCmd::kAdd, {0, 0}, {5, 5}, {5, 5})},
        2, ZSRange(5, 5));
    core.m_YouHua.Set(YouHuaSt::k0M, 1);
    core.m_YouHua.Set(YouHuaSt::kM0, 1);
    core.m_YouHua.Set(YouHuaSt::k0A, 1);
    return core;
}

// Four steps over a ×, a ÷ whose subexpression dividend is 0 and ＋, 200 wanted: most fillings
// fail deep in a shape's tree, so new problems come slowly and a step may search long.
ZZSCore FourSlowSteps() {
    ZZSCoreRow mul = Row(gCmd::kMul, {0, 99}, {0, 9}, {0, 999}, 2);
    // Row gives plain and subexpression operands the same range; this narrows only the
    // subexpression one. A plain right operand of × may still be 0, a subexpression there must
    // come to 1 to 9.
    mul.MR = ZSRange(1, 9);
    ZZSCoreRow div = Row(gCmd::kDiv, {0, 9}, {1, 99}, {0, 9}, 2);
    div.ML = ZSRange(0, 0);
    return MakeCore({mul, div, Row(gCmd::kAdd, {0, 999}, {0, 999}, {0, 999}, 4)}, 4,
                    ZSRange(0, 999), RHData::kMaxWanted);
}

}  // namespace

// With repeats off the run ends at the six problems and sends the shortfall notice. With repeats
// on, or with the question left unanswered, it fills up to the 10 wanted and sends none. The set
// of questions is the same six in all three cases.
TEST_F(Engine, SixProblemsAndTheNoticeOrRepeatsWhenAllowed) {
    const std::set<std::wstring> six = {L"0\uFF0B0\uFF1D", L"0\uFF0B1\uFF1D", L"1\uFF0B0\uFF1D",
                                        L"0\uFF0B2\uFF1D", L"1\uFF0B1\uFF1D", L"2\uFF0B0\uFF1D"};
    const struct {
        EngineBus::Dup dup;
        size_t cells;
        bool notice;
    } cases[] = {{EngineBus::kOff, 6, true},
                 {EngineBus::kOn, 10, false},
                 {EngineBus::kUnanswered, 10, false}};
    for (const auto& c : cases) {
        bus_.dup = c.dup;
        // The bus outlives the loop's engines and appends whatever it receives, so the previous
        // case's cells and notices would be counted again.
        bus_.cells.clear();
        bus_.notices.clear();
        EnginePtr engine = MakeEngine(bus_);
        ASSERT_TRUE(RunEngine(*engine, RuleText(SixSums())));
        EXPECT_EQ(bus_.cells.size(), c.cells);
        EXPECT_EQ(Questions(), six);
        for (const Cell& cell : bus_.cells) {
            EXPECT_EQ(cell.templ, L"ZZSTemplete");
            // The expected answer is built from the question: the closing ＝ is cut off, the rest
            // evaluated and the value appended. For "0＋2＝" the evaluator gets "0＋2", and the
            // answer has to be "0＋2＝2".
            EXPECT_EQ(cell.answer,
                      cell.question + std::to_wstring(*oracle::EvalText(
                                          cell.question.substr(0, cell.question.size() - 1))));
        }
        EXPECT_EQ(bus_.notices, c.notice ? std::vector<std::wstring>{ShortfallNotice(6)}
                                         : std::vector<std::wstring>{});
        EXPECT_EQ(bus_.title, L"T");
        EXPECT_EQ(bus_.titleAnswer, L"T [\u7B54\u6848]");
    }
}

TEST_F(Engine, ProblemsThatReadTheSameOnceSimplifiedAreOne) {
    // The only fillings are 7＋0 and 7－0. With both switches set, the zero term drops out and each
    // reads "7＝", so one cell and a notice for 1 show that problems are compared by their
    // simplified text, not by the operations behind it.
    ZZSCore core =
        MakeCore({Row(gCmd::kAdd, {7, 7}, {0, 0}, {7, 7}), Row(gCmd::kSub, {7, 7}, {0, 0}, {7, 7})},
                 1, ZSRange(7, 7));
    core.m_YouHua.Set(YouHuaSt::kA0, 1);
    core.m_YouHua.Set(YouHuaSt::kS0, 1);
    bus_.dup = EngineBus::kOff;
    EnginePtr engine = MakeEngine(bus_);
    ASSERT_TRUE(RunEngine(*engine, RuleText(core)));
    ASSERT_EQ(bus_.cells.size(), 1u);
    EXPECT_EQ(bus_.cells[0].question, L"7\uFF1D");
    EXPECT_EQ(bus_.cells[0].answer, L"7\uFF1D7");
    EXPECT_EQ(bus_.notices, std::vector<std::wstring>{ShortfallNotice(1)});
}

TEST_F(Engine, ARunThatFindsNothingNewForTheIdleLimitTellsWhatItMadeInThatTime) {
    bus_.dup = EngineBus::kOff;
    EnginePtr engine = MakeEngine(bus_);
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(RuleText(OneOfABillion())));
    ASSERT_TRUE(engine->Init(&rule));
    // RunEngine goes from Init straight to Start and leaves no place for this, so the steps are
    // written out. The limit is set before Start so that it holds from the beginning of the run.
    engine->GetRunData().SetIdleLimit(150ms);
    engine->Start();
    engine->m_Task.Wait();
    engine->Output(L"T", "", nullptr);
    ASSERT_EQ(bus_.cells.size(), 1u);
    EXPECT_EQ(bus_.cells[0].answer, L"5\uFF1D5");
    // The search space is far from used up when the limit strikes, so the end is kIdle and the
    // notice speaks of the time allowed. The shortfall notice would claim that 1 is the maximum.
    EXPECT_EQ(engine->GetRunEnd(), RunEnd::kIdle);
    EXPECT_EQ(bus_.notices, std::vector<std::wstring>{LimitedTimeNotice(1)});
}

// The rule kept under fuzz/regressions/integer_rule/ (a step of it once ran for seconds),
// replayed with a short idle limit: the problems hold, and a run short of its count says it
// made what it could in the time, never that the rule allows no more.
TEST_F(Engine, AKeptSlowRuleMakesTrueProblemsAndClaimsNoMaximum) {
    const char* kept = "four-slow-steps.rule";
    ExpectKeptInput("integer_rule", kept, RuleText(FourSlowSteps()));
    bus_.dup = EngineBus::kOff;
    EnginePtr engine = MakeEngine(bus_);
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(KeptInputs("integer_rule")[kept]));
    ASSERT_TRUE(engine->Init(&rule));
    engine->GetRunData().SetIdleLimit(50ms);
    engine->Start();
    engine->m_Task.Wait();
    engine->Output(L"T", "", nullptr);
    EXPECT_NE(engine->GetRunEnd(), RunEnd::kExhausted);
    const int made = static_cast<int>(bus_.cells.size());
    // How many problems are made within the limit depends on the machine's speed, so no fixed
    // count is expected. The notice is checked only for a run that fell short of the wanted
    // number.
    if (made < RHData::kMaxWanted) {
        EXPECT_EQ(bus_.notices, std::vector<std::wstring>{LimitedTimeNotice(made)});
    }
    for (const Cell& cell : bus_.cells)
        EXPECT_TRUE(oracle::LineHolds(cell.answer));
}

TEST_F(Engine, AStoppedRunSendsNoNoticeAndMakesNoRepeats) {
    bus_.dup = EngineBus::kOn;
    EnginePtr engine = MakeEngine(bus_);
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(RuleText(OneOfABillion())));
    ASSERT_TRUE(engine->Init(&rule));
    engine->Start();
    // Once the single distinct problem has been produced, the rest of the search can bring nothing
    // new, so Stop arrives while the run is still looking. Stopping earlier could leave no cell to
    // check.
    ASSERT_TRUE(WaitFor([&] { return engine->GetProduced() == 1; }));
    engine->Stop();
    engine->m_Task.Wait();
    engine->Output(L"T", "", nullptr);
    EXPECT_EQ(bus_.cells.size(), 1u);
    EXPECT_TRUE(bus_.notices.empty());
    // Repeats are allowed on this bus, so a run that went on to ask would have been padded to 10
    // cells. No question at all shows that a stopped run ends before that step.
    EXPECT_EQ(bus_.dupQuestions, 0);
}

TEST_F(Engine, BadRuleTextsAreRefused) {
    // The base that the cases below change: 2 steps over one row of count 2. The row is used to
    // the full, so a single extra step is already too many.
    const ZZSCore good =
        MakeCore({Row(gCmd::kAdd, {0, 50}, {0, 50}, {0, 100}, 2)}, 2, ZSRange(0, 100));
    const std::vector<std::pair<const char*, std::function<void(ZZSCore&)>>> corrupt = {
        {"more steps than the rows hold", [](ZZSCore& c) { c.m_nStep = 3; }},
        {"every row disabled", [](ZZSCore& c) { c.m_vecRows[0].m_bEnabled = false; }},
        {"no rows", [](ZZSCore& c) { c.m_vecRows.clear(); }},
        {"an unknown operation", [](ZZSCore& c) { c.m_vecRows[0].m_nOpe = 18; }},
        {"a relation as operation", [](ZZSCore& c) { c.m_vecRows[0].m_nOpe = gCmd::kLess; }},
        {"a negative range", [](ZZSCore& c) { c.m_vecRows[0].DR = ZSRange(-5, 5); }},
        {"a negative final result", [](ZZSCore& c) { c.m_DisResult = ZSRange(-1, 5); }},
        {"an unknown column form", [](ZZSCore& c) { c.m_RHData.TT.TX = 3; }},
        {"an unknown fill form", [](ZZSCore& c) { c.m_RHData.TT.TXE = -1; }},
        {"too many problems", [](ZZSCore& c) { c.m_RHData.wanted = 201; }},
        {"brackets without the steps", [](ZZSCore& c) { c.m_Bracket.m_middle = 1; }},
        {"a column problem of 3 steps",
         [](ZZSCore& c) {
             // The row's count rises together with the steps. With the count left at 2 the text
             // would be refused for having more steps than the rows hold, and the column form
             // would not be tested.
             c.m_RHData.TT.TX = 1;
             c.m_vecRows[0].m_nCount = 3;
             c.m_nStep = 3;
         }},
        {"a fill-in problem of 4 steps",
         [](ZZSCore& c) {
             // Count and steps rise together here too, so that the rows can supply the 4 steps and
             // the fill-in form is what refuses them.
             c.m_RHData.TT.TXE = 1;
             c.m_vecRows[0].m_nCount = 4;
             c.m_nStep = 4;
         }},
        {"a column division of 2 steps",
         [](ZZSCore& c) {
             // The 2 steps come from the base settings. A column ＋ of 2 steps runs in the test of
             // the problem types, so it is the change to ÷ that makes this text unacceptable.
             c.m_RHData.TT.TX = 1;
             c.m_vecRows[0].m_nOpe = gCmd::kDiv;
         }},
    };
    EnginePtr engine = MakeEngine(bus_);
    for (const auto& [name, change] : corrupt) {
        ZZSCore core = good;
        change(core);
        serialize_utf8 rule;
        ASSERT_TRUE(rule.load(RuleText(core))) << name;
        EXPECT_FALSE(engine->Init(&rule)) << name;
        EXPECT_FALSE(engine->GetInitError().empty()) << name;
    }
    // Texts that are not the rule's at all.
    serialize_utf8 good_rule;
    ASSERT_TRUE(good_rule.load(RuleText(good)));
    // Acceptance shows two things: the unchanged settings are valid, so each refusal above came
    // from its one change, and an engine that has refused texts can still take a good one.
    EXPECT_TRUE(engine->Init(&good_rule));
    EXPECT_FALSE(engine->Init(nullptr));
    serialize_utf8 noCore("RULE");
    noCore.add_child_copy(good_rule.find_child("RH"));
    EXPECT_FALSE(engine->Init(&noCore));
    serialize_utf8 badSteps;
    ASSERT_TRUE(badSteps.load(RuleText(good)));
    // The attribute is changed in the loaded tree, to one past the 0 to 10 that the step count
    // allows.
    badSteps.find_child("CORE")->find_child("RESULT")->set_attr("STEP", "11");
    EXPECT_FALSE(engine->Init(&badSteps));
    serialize_utf8 zeroDenominator;  // the difficulty level as a fraction over 0 throws
    ASSERT_TRUE(zeroDenominator.load(RuleText(good)));
    zeroDenominator.find_child("RH")->find_child("TT")->find_child("DL")->set_attr("FM", "0");
    EXPECT_FALSE(engine->Init(&zeroDenominator));
    // Without this TearDown would fail the test, since it expects no diagnostics to be left.
    bus_.ClearDiagnostics();  // each refusal was reported
}

// Every problem type's cells carry its template, the weight the engine gives the question
// and an answer that holds.
TEST_F(Engine, EachProblemTypeWritesItsTemplateAndAnswersThatHold) {
    const struct {
        int tx, txe;
        int op;
        const wchar_t* templ;
    } cases[] = {
        {0, 0, gCmd::kSub, L"ZZSTemplete"},
        {0, 1, gCmd::kMul, L"ZZSTianShuTemplete"},
        {1, 0, gCmd::kAdd, L"ZZSShuShiTemplete"},
        {1, 1, gCmd::kAdd, L"ZZSShuShiTianShuTemplete"},
        {1, 1, gCmd::kMul, L"ZZSShuShiTianShuTemplete"},
        {1, 1, gCmd::kDiv, L"ZZSShuShiTianShuTemplete"},
        {2, 0, gCmd::kAdd, L"ZZSTemplete"},
    };
    for (const auto& c : cases) {
        const bool div = c.op == gCmd::kDiv;
        const bool mul = c.op == gCmd::kMul;
        // × and ÷ get right operands from 2 to 12, which keeps 0 and 1 out; ＋ and － get 0 to 99.
        // The ÷ case has one step because a column division of 2 steps is refused.
        ZZSCore core = MakeCore(
            {Row(c.op, {10, 99}, div || mul ? ZSRange(2, 12) : ZSRange(0, 99), {0, 999}, 2)},
            div ? 1 : 2, ZSRange(0, 999), 8);
        core.m_RHData.TT.TX = c.tx;
        core.m_RHData.TT.TXE = c.txe;
        core.m_RHData.TT.DL.m_level.m_FengMu = 5;
        core.m_RHData.TT.DL.m_level.m_FengZi = 4;  // keep every blank
        bus_.cells.clear();
        bus_.dup = EngineBus::kOff;
        EnginePtr engine = MakeEngine(bus_);
        ASSERT_TRUE(RunEngine(*engine, RuleText(core)));
        // Repeats are off, so eight cells mean eight different problems were found; the insert
        // below fails on any question seen twice.
        ASSERT_EQ(bus_.cells.size(), 8u) << c.tx << c.txe;
        std::set<std::wstring> questions;
        for (const Cell& cell : bus_.cells) {
            EXPECT_EQ(cell.templ, c.templ);
            EXPECT_EQ(cell.weight, static_cast<unsigned>(engine->GetWeight(cell.question)));
            EXPECT_TRUE(questions.insert(cell.question).second);
            const std::wstring& q = cell.question;
            if (c.tx == 1 && c.txe == 1) {
                const auto holds = div ? oracle::DivisionHolds : oracle::ColumnHolds;
                EXPECT_TRUE(holds(cell.answer)) << cell.answer;
                // Trying out fillings gets costlier with each blank, so only questions with up to
                // 4 are checked for having exactly one filling that holds. Those with more are
                // still checked through their answer.
                if (std::count(q.begin(), q.end(), oracle::kBox) <= 4) {
                    EXPECT_EQ(oracle::CountFillings(q, 2, holds), 1) << q;
                }
            } else if (c.txe == 1) {
                EXPECT_TRUE(oracle::LineHolds(cell.answer));
                if (std::count(q.begin(), q.end(), oracle::kBox) <= 4) {
                    EXPECT_EQ(oracle::CountFillings(q, 2, oracle::LineHolds), 1) << q;
                }
            } else {
                EXPECT_TRUE(oracle::LineHolds(cell.answer));
                // TX 2 hides one operand of the answer behind the fill text "X".
                if (c.tx == 2) {
                    EXPECT_NE(q.find(L'X'), std::wstring::npos) << q;
                }
            }
        }
    }
}

TEST_F(Engine, WeightsCountTheSettingsThreeTimesInColumnForm) {
    ZZSCore core = MakeCore({Row(gCmd::kAdd, {0, 50}, {0, 50}, {0, 100}, 2)}, 2, ZSRange(0, 100));
    core.m_Bracket.m_small = 1;
    EnginePtr engine = MakeEngine(bus_);
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(RuleText(core)));
    ASSERT_TRUE(engine->Init(&rule));
    // The settings have 2 steps and one pair of parentheses, which together make the 3.
    EXPECT_EQ(engine->GetWeight(L"1\uFF0B(2\uFF0B3)\uFF1D"), 3);
    core.m_Bracket.m_small = 0;
    core.m_RHData.TT.TX = 1;
    core.m_RHData.TT.TXE = 1;
    ASSERT_TRUE(rule.load(RuleText(core)));
    ASSERT_TRUE(engine->Init(&rule));
    // The pair was removed, so the settings count 2 for the steps, taken three times in column
    // form: 6. A further 3 for this question gives 9. The second Init on the same engine must have
    // replaced the earlier settings for this to come out.
    EXPECT_EQ(engine->GetWeight(L"\u25A1\uFF0B 2_3"), 3 + 2 * 3);
}

// The rule's factory makes a whole engine from a rule text alone (no panel; this program makes
// no QApplication), and the engine's core gives its run as a plain problem set, each problem
// with its weight.
TEST_F(Engine, TheFactoryMakesAnEngineThatRunsToItsProblemSetWithoutWidgets) {
    iEngineFactory& factory = ZZSEngineFactory();
    EXPECT_EQ(factory.GetRuleId(), RULE_INTEGER);
    serialize_utf8 rule;
    // Wanted is 6, exactly the number of problems that exist, so the run ends full, without notice
    // or repeats. The head carries MakeCore's rule id 1042, and the factory makes the engine all
    // the same.
    ASSERT_TRUE(rule.load(RuleText(MakeCore({ZZSCoreRow()}, 1, ZSRange(0, 2), 6))));
    std::string why;
    iEngine* engine = factory.CreateEngine(&rule, &why);
    ASSERT_NE(engine, nullptr) << why;
    engine->Start();
    engine->m_Task.Wait();
    // The set is taken after the task has ended. The cast is to a reference, so an engine without
    // this core would throw here instead of giving a null pointer.
    const ProblemSet set = dynamic_cast<ZZSEngineCore&>(*engine).MakeProblemSet();
    EXPECT_EQ(set.templateName, L"ZZSTemplete");
    EXPECT_TRUE(set.notice.empty());
    std::set<std::wstring> questions;
    for (const Problem& problem : set.problems) {
        questions.insert(problem.question);
        EXPECT_EQ(problem.answer.substr(0, problem.question.size()), problem.question);
        EXPECT_EQ(problem.weight, engine->GetWeight(problem.question));
    }
    EXPECT_EQ(questions.size(), 6u);
    // An engine made by the factory goes back to it; the test does not delete it.
    factory.DestroyEngine(engine);

    // Two steps over one row cannot run: no engine, and the reason.
    ASSERT_TRUE(rule.load(
        RuleText(MakeCore({Row(gCmd::kAdd, {0, 9}, {0, 9}, {0, 18})}, 2, ZSRange(0, 18)))));
    EXPECT_EQ(factory.CreateEngine(&rule, &why), nullptr);
    EXPECT_NE(why.find("steps"), std::string::npos) << why;
    bus_.ClearDiagnostics();  // the refusal was reported
}
