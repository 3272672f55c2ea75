#pragma once
// ZZSFillIn: the fill-in layouts of one integer expression (ZZSExpr): a number of the problem
// shows some digits as "□", chosen one at a time at random (TianShuPicker) and kept only
// while exactly one filling of all blanks makes the problem true.
//
// One line (layout 4): the plain operands in text order, then the result.
//   question: the expression with the numbers' digit texts, "＝", the result's digit text.
// Column (layout 6), for ＋ － × without a long division: per operation its right operand,
//   its left operand, its partial products and its result. Column text, per operation: the
//   left text (the left subexpression's column text, or the left operand), the symbol, " ",
//   the right text (likewise; for a multiplication by a number with two or more non-zero
//   digits, "_" and then each partial product, from the units digit up, followed by "$"
//   (its multiplier place + 1) times), "_", the result. 123 × 45 gives 123× 45_615$492$$_5535;
//   12 ＋ 35 － 7 gives 12＋ 35_47－ 7_40. The answer is the same layout with every digit.
//
// A filling counts when every operation's value is exact (÷ by a divisor other than 0 that
// divides), no left operand is negative, and every shown number it produces fits its digits:
// the result, and in the column layout every intermediate result and partial product. Only
// the operands' blanks are free; the operand with the most blanks (when it has more than the
// result) is solved from the others and the result rather than tried digit by digit.
//
// Private to one worker.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rulecommon/engine/PollGate.h"
#include "rulerows/intcore/TianShu.h"
#include "rulerows/intcore/ZZSExpr.h"

class ZZSFillIn {
public:
    static constexpr int kLineLayout = 4;
    static constexpr int kColumnLayout = 6;
    // The most fillings one uniqueness test tries; a blank whose test would need more is
    // shown again, as one with several fillings is.
    static constexpr double kMaxTrials = 20000;

    // isDone: the run's done flag (null: never done).
    ZZSFillIn(const ZZSExpr& expr, bool column, std::function<bool()> isDone);
    ZZSFillIn(const ZZSFillIn&) = delete;
    ZZSFillIn& operator=(const ZZSFillIn&) = delete;

    // Chooses the blanks, then shows some again by the difficulty level (from 0): the layout
    // keeps (level + 1) / layout of them. False when the run ended meanwhile.
    bool HideDigits(int level);
    // The fillings of the current blanks that make the problem true, counted up to `cap`
    // (the run ending, or more than kMaxTrials fillings to try, counts as `cap`).
    int CountFillings(int cap);

    std::wstring GetQuestion() const { return Text(true); }
    std::wstring GetAnswer() const { return Text(false); }

    // The numbers: operands, partial products and results (see above for their order).
    std::vector<TianShuNum> m_nums;

private:
    struct Partial {
        int num;    // its record
        int place;  // the multiplier digit's place
    };
    struct Op {
        int left = -1;    // record of a plain left operand, else -1
        int right = -1;   // record of a plain right operand
        int result = -1;  // record of its result, -1 where none is shown
        std::vector<Partial> partials;
    };

    struct PathStep {
        int node;   // an operation on the way from the root to an operand
        bool left;  // the way goes on through its left side
    };

    int AddNumber(int value);
    int AddOperand(const ZZSExpr::Operand& operand);
    void AddColumnNumbers();
    bool Evaluate();
    std::optional<int64_t> SubtreeValue(int i) const;
    int CountWithSolved(int solved, int cap);
    int64_t OperandTrial(const ZZSExpr::Operand& operand, int record) const;
    std::wstring Text(bool question) const;
    std::wstring ColumnText(int i, bool question) const;
    std::wstring NumText(int record, bool question) const;

    ZZSExpr m_expr;
    bool m_column;
    std::function<bool()> m_isDone;  // asked through m_poll while fillings are tried
    PollGate m_poll;
    std::vector<Op> m_ops;                       // per expression node
    std::vector<int> m_operands;                 // record of each plain operand, by operand index
    std::vector<int> m_order;                    // nodes in evaluation order
    std::vector<std::vector<PathStep>> m_paths;  // per operand record: from the root to it
    std::vector<int64_t> m_values;               // per node, while a filling is evaluated
    bool m_ended = false;
};
