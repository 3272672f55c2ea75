/*
 * Turns an expression into numbers with blanked digits and counts how many fillings make it true.
 * The constructor fixes the evaluation order, a record in m_nums for each shown number, and the
 * path from the root to each plain operand; nodes and records refer to each other by index.
 * HideDigits has the picker blank a digit, calls CountFillings and keeps the blank only on a count
 * of one. CountFillings sets candidates in the records' m_trial, and Evaluate recomputes the whole
 * expression from them, with m_values as its scratch space. The text methods then read either the
 * blanked or the full digits.
 */
#include "rulerows/intcore/ZZSFillIn.h"

#include <algorithm>
#include <cmath>

#include "foundation/codec/DecimalText.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/PostOrder.h"

namespace {

// A multiplier gives partial products when it has a non-zero digit above its lowest non-zero
// digit: one per non-zero digit, at that digit's place.
std::vector<int> PartialPlaces(int multiplier) {
    // 45 gives places 0 and 1, and 105 gives 0 and 2: a zero digit is passed over while the place
    // still advances. A multiplier of 0 or less never enters the loop.
    std::vector<int> places;
    int place = 0;
    for (int m = multiplier; m > 0; m /= 10, ++place) {
        if (m % 10 != 0)
            places.push_back(place);
    }
    // A single non-zero digit, as in 7 or 40, would give one partial product that repeats the
    // result apart from trailing zeros, so no places are returned.
    if (places.size() < 2)
        places.clear();
    return places;
}

// Places count from 0 at the units: 45 at place 1 gives 4. A place above the number's top digit
// gives 0.
int64_t DigitAt(int64_t v, int place) {
    for (int i = 0; i < place; ++i)
        v /= 10;
    return v % 10;
}

}  // namespace

// Works on its own copy of the expression. An empty expression leaves m_order empty, which the
// public methods test before they touch the root.
ZZSFillIn::ZZSFillIn(const ZZSExpr& expr, bool column, std::function<bool()> isDone)
    : m_expr(expr), m_column(column), m_isDone(std::move(isDone)) {
    const auto& nodes = m_expr.Nodes();
    m_ops.resize(nodes.size());
    m_values.assign(nodes.size(), 0);
    m_operands.assign(static_cast<size_t>(m_expr.OperandCount()), -1);
    if (m_expr.Empty())
        return;

    // Evaluation order: every operation after its subexpressions.
    VisitPostOrder(
        m_expr.Root(),
        [&nodes](int i) {
            const ZZSExpr::Node& node = nodes[static_cast<size_t>(i)];
            return std::pair{node.left.child, node.right.child};
        },
        [this](int i) { m_order.push_back(i); });

    if (!m_column) {
        // The plain operands in text order, then the result.
        std::vector<const ZZSExpr::Operand*> byIndex(m_operands.size(), nullptr);
        // The operands are collected by index first, because node order need not be text order;
        // owner and isLeft remember which side of which operation gets the record.
        std::vector<int> owner(m_operands.size(), -1);
        std::vector<bool> isLeft(m_operands.size(), false);
        for (size_t i = 0; i < nodes.size(); ++i) {
            for (const ZZSExpr::Operand* o : {&nodes[i].left, &nodes[i].right}) {
                if (o->child < 0 && o->index >= 0 && o->index < static_cast<int>(byIndex.size())) {
                    byIndex[static_cast<size_t>(o->index)] = o;
                    owner[static_cast<size_t>(o->index)] = static_cast<int>(i);
                    isLeft[static_cast<size_t>(o->index)] = o == &nodes[i].left;
                }
            }
        }
        for (size_t k = 0; k < byIndex.size(); ++k) {
            if (!byIndex[k])
                continue;
            const int record = AddOperand(*byIndex[k]);
            Op& op = m_ops[static_cast<size_t>(owner[k])];
            (isLeft[k] ? op.left : op.right) = record;
        }
        // Only the root's result is shown on one line. The other operations keep result at -1, so
        // Evaluate does not match their values against digits.
        m_ops[static_cast<size_t>(m_expr.Root())].result = AddNumber(m_expr.GetValue());
    } else {
        AddColumnNumbers();
    }

    // The way from the root to every plain operand.
    std::vector<PathStep> up(nodes.size(), PathStep{-1, false});  // parent of each node
    // The root is no node's child, so its entry keeps node -1, and that ends the climb below.
    for (int i : m_order) {
        const ZZSExpr::Node& node = nodes[static_cast<size_t>(i)];
        if (node.left.child >= 0)
            up[static_cast<size_t>(node.left.child)] = {i, true};
        if (node.right.child >= 0)
            up[static_cast<size_t>(node.right.child)] = {i, false};
    }
    m_paths.resize(m_nums.size());
    for (int i : m_order) {
        for (const bool left : {true, false}) {
            const int record =
                left ? m_ops[static_cast<size_t>(i)].left : m_ops[static_cast<size_t>(i)].right;
            if (record < 0)
                continue;
            // The climb collects steps from the operand upwards; they are stored reversed because
            // CountWithSolved undoes the operations from the root down. Records of results and
            // partial products keep an empty path.
            std::vector<PathStep> path{{i, left}};
            for (int at = i; up[static_cast<size_t>(at)].node >= 0;
                 at = up[static_cast<size_t>(at)].node)
                path.push_back(up[static_cast<size_t>(at)]);
            m_paths[static_cast<size_t>(record)].assign(path.rbegin(), path.rend());
        }
    }
}

int ZZSFillIn::AddNumber(int value) {
    // May move the records in memory, so callers hold the returned index and not a reference.
    m_nums.emplace_back(value);
    return static_cast<int>(m_nums.size()) - 1;
}

int ZZSFillIn::AddOperand(const ZZSExpr::Operand& operand) {
    const int record = AddNumber(operand.value);
    if (operand.index >= 0 && operand.index < static_cast<int>(m_operands.size()))
        m_operands[static_cast<size_t>(operand.index)] = record;
    return record;
}

// Per operation: its right operand, its left operand, its partial products, its result.
void ZZSFillIn::AddColumnNumbers() {
    const auto& nodes = m_expr.Nodes();
    for (int i : m_order) {
        const ZZSExpr::Node& node = nodes[static_cast<size_t>(i)];
        Op& op = m_ops[static_cast<size_t>(i)];
        if (node.right.child < 0)
            op.right = AddOperand(node.right);
        if (node.left.child < 0)
            op.left = AddOperand(node.left);
        // Partial products need a plain right operand, whose digits are known here; the left side
        // may be a subexpression, whose value is then used. For 123 × 45 the records are 615 at
        // place 0 and 492 at place 1.
        if (node.code == gCmd::kMul && node.right.child < 0) {
            for (int place : PartialPlaces(node.right.value)) {
                const int64_t digit = DigitAt(node.right.value, place);
                op.partials.push_back(
                    {AddNumber(static_cast<int>(int64_t{node.left.value} * digit)), place});
            }
        }
        op.result = AddNumber(node.value);
    }
}

// For a subexpression this reads m_values, which is current only if that node was already
// evaluated in the same pass; m_order guarantees it inside Evaluate.
int64_t ZZSFillIn::OperandTrial(const ZZSExpr::Operand& operand, int record) const {
    if (operand.child >= 0)
        return m_values[static_cast<size_t>(operand.child)];
    return record >= 0 ? m_nums[static_cast<size_t>(record)].m_trial : operand.value;
}

bool ZZSFillIn::Evaluate() {
    const auto& nodes = m_expr.Nodes();
    // One pass over the current trials, stopped at the first operation that fails. Besides setting
    // m_values it leaves everything as it was, so the caller can move on to the next trial at
    // once.
    for (int i : m_order) {
        const ZZSExpr::Node& node = nodes[static_cast<size_t>(i)];
        const Op& op = m_ops[static_cast<size_t>(i)];
        const int64_t l = OperandTrial(node.left, op.left);
        const int64_t r = OperandTrial(node.right, op.right);
        if (l < 0)
            return false;
        const std::optional<int64_t> v = ZZSExpr::Apply(node.code, l, r);
        if (!v)
            return false;
        m_values[static_cast<size_t>(i)] = *v;
        if (op.result >= 0 && !m_nums[static_cast<size_t>(op.result)].Fits(*v))
            return false;
        // The partial products are recomputed from the trial digits. With a trial multiplier of 46
        // the second factor at place 0 is 6, so 123 × 46 needs 738 there and a shown 615 rejects
        // it.
        for (const Partial& p : op.partials) {
            int64_t product;
            if (__builtin_mul_overflow(l, DigitAt(r, p.place), &product) ||
                !m_nums[static_cast<size_t>(p.num)].Fits(product))
                return false;
        }
    }
    return true;
}

namespace {

int BlankCount(const TianShuNum& num) {
    return __builtin_popcount(num.m_mask);
}

}  // namespace

// Computes from the trials by recursion instead of reading m_values, which still holds the
// previous filling when CountWithSolved starts. Digits and signs are not checked here; the closing
// Evaluate does that.
std::optional<int64_t> ZZSFillIn::SubtreeValue(int i) const {
    const ZZSExpr::Node& node = m_expr.GetNode(i);
    const Op& op = m_ops[static_cast<size_t>(i)];
    auto side = [&](const ZZSExpr::Operand& operand, int record) -> std::optional<int64_t> {
        if (operand.child >= 0)
            return SubtreeValue(operand.child);
        return record >= 0 ? m_nums[static_cast<size_t>(record)].m_trial : operand.value;
    };
    const auto l = side(node.left, op.left);
    const auto r = side(node.right, op.right);
    if (!l || !r)
        return std::nullopt;
    return ZZSExpr::Apply(node.code, *l, *r);
}

int ZZSFillIn::CountWithSolved(int solved, int cap) {
    // The value the solved operand must have for the root to come out at the result's
    // trial: each operation on the way down is undone with the value of its other side.
    int64_t target =
        m_nums[static_cast<size_t>(m_ops[static_cast<size_t>(m_expr.Root())].result)].m_trial;
    // Example: in 12 ＋ 35 － 7 ＝ 40 with 35 solved, undoing － 7 makes the target 47, and undoing 12
    // ＋ makes it 35. A step that has no exact inverse means no filling for these trials.
    for (const PathStep& step : m_paths[static_cast<size_t>(solved)]) {
        const ZZSExpr::Node& node = m_expr.GetNode(step.node);
        const Op& op = m_ops[static_cast<size_t>(step.node)];
        const ZZSExpr::Operand& otherOperand = step.left ? node.right : node.left;
        const int otherRecord = step.left ? op.right : op.left;
        std::optional<int64_t> other;
        if (otherOperand.child >= 0)
            other = SubtreeValue(otherOperand.child);
        else
            other = otherRecord >= 0 ? m_nums[static_cast<size_t>(otherRecord)].m_trial
                                     : otherOperand.value;
        if (!other)
            return 0;
        const int64_t o = *other;
        bool any = false;  // every value of this side would do: try them all
        switch (node.code) {
            case gCmd::kAdd:
                if (__builtin_sub_overflow(target, o, &target))
                    return 0;
                break;
            // The side matters: x － o ＝ t gives x ＝ t ＋ o, but o － x ＝ t gives x ＝ o － t.
            case gCmd::kSub:
                if (step.left ? __builtin_add_overflow(target, o, &target)
                              : __builtin_sub_overflow(o, target, &target))
                    return 0;
                break;
            case gCmd::kMul:
                // x × 0 is 0 whatever x is, so a target of 0 leaves this side open and any other
                // target is impossible. This test also keeps the remainder below from dividing by
                // 0.
                if (o == 0) {
                    if (target != 0)
                        return 0;
                    any = true;
                } else {
                    if (target % o != 0)
                        return 0;
                    target /= o;
                }
                break;
            case gCmd::kDiv:
                // x ÷ o ＝ t gives x ＝ t × o; for o ÷ x ＝ t the divisor is o ÷ t, which must be
                // exact. 12 ÷ x ＝ 4 gives 3, while 12 ÷ x ＝ 5 gives nothing.
                if (step.left) {
                    if (o == 0 || __builtin_mul_overflow(target, o, &target))
                        return 0;
                } else if (target == 0) {
                    // A quotient of 0 needs a dividend of 0, and then the divisor is open;
                    // Evaluate turns down a divisor of 0 among the values tried.
                    if (o != 0)
                        return 0;
                    any = true;
                } else {
                    if (o % target != 0)
                        return 0;
                    target = o / target;
                }
                break;
            default:
                return 0;
        }
        // With no single target to carry further down, the walk stops and the solved operand's own
        // blanks are run through, each filling judged by Evaluate. This is the one case that can
        // return more than 1.
        if (any) {
            TianShuNum& num = m_nums[static_cast<size_t>(solved)];
            TianShuOdometer odometer;
            odometer.Reset(num);
            int count = 0;
            do {
                if (Evaluate() && ++count >= cap)
                    return count;
            } while (odometer.Step());
            return count;
        }
    }
    TianShuNum& num = m_nums[static_cast<size_t>(solved)];
    // The target must agree with the digits still shown before it may become the trial.
    if (!num.Fits(target))
        return 0;
    num.m_trial = target;
    // The walk only matched the root's value. Evaluate still has to check negative left operands,
    // intermediate results and partial products.
    return Evaluate() ? 1 : 0;
}

int ZZSFillIn::CountFillings(int cap) {
    if (m_order.empty())
        return 0;
    const int resultRecord = m_ops[static_cast<size_t>(m_expr.Root())].result;
    TianShuNum& result = m_nums[static_cast<size_t>(resultRecord)];
    // The result's trial is the target CountWithSolved starts from, so it must hold the true value
    // when the result has no blanks.
    result.m_trial = result.m_value;

    // Only the operands are free: results and partial products follow from them and are
    // matched against their digits. The operand with the most blanks, when it has more than
    // the result, is solved from the others and the result instead of being tried digit by
    // digit.
    std::vector<int> free;
    int solved = -1;
    // Starting from the result's count means an operand is solved only if it has strictly more
    // blanks; on a tie nothing would be saved.
    int most = BlankCount(result);
    for (int record : m_operands) {
        if (record < 0)
            continue;
        TianShuNum& num = m_nums[static_cast<size_t>(record)];
        num.m_trial = num.m_value;
        if (!num.HasBlanks())
            continue;
        free.push_back(record);
        if (BlankCount(num) > most) {
            most = BlankCount(num);
            solved = record;
        }
    }
    if (solved >= 0) {
        // The result takes the solved operand's place in the search. With three blanks in the
        // operand and one in the result, that leaves 10 trials where there would have been 1000.
        free.erase(std::find(free.begin(), free.end(), solved));
        if (result.HasBlanks())
            free.push_back(resultRecord);
    }
    // A search too large to finish in reasonable time proves nothing: the blank counts as
    // having several fillings.
    double trials = 1;
    // Each blank counts as ten digits: four free blanks make 10000 trials and are searched, five
    // make 100000 and return cap at once.
    for (int record : free)
        trials *= std::pow(10.0, BlankCount(m_nums[static_cast<size_t>(record)]));
    if (trials > kMaxTrials)
        return cap;

    std::vector<TianShuOdometer> odometers(free.size());
    for (size_t k = 0; k < free.size(); ++k)
        odometers[k].Reset(m_nums[static_cast<size_t>(free[k])]);

    int count = 0;
    // With nothing free the body runs once: no odometer turns, and the loop ends after the single
    // trial.
    for (;;) {
        if (m_isDone && m_poll.Over(m_isDone)) {
            m_ended = true;
            return cap;
        }
        // The remaining allowance is at least 1 here for a positive cap, since reaching cap
        // returns just below.
        if (solved >= 0)
            count += CountWithSolved(solved, cap - count);
        else if (Evaluate())
            ++count;
        if (count >= cap)
            return count;
        // The innermost odometer turns first; one that has gone round starts again and turns
        // the next one out; when the outermost has gone round every filling was tried.
        bool turned = false;
        for (size_t k = free.size(); k-- > 0;) {
            if (odometers[k].Step()) {
                turned = true;
                break;
            }
            odometers[k].Reset(m_nums[static_cast<size_t>(free[k])]);
        }
        if (!turned)
            break;
    }
    // Asks the flag directly once more, so that a run that ended during the last trials is
    // reported through m_ended and its count is not used.
    if (m_isDone && m_isDone()) {
        m_ended = true;
        return cap;
    }
    return count;
}

bool ZZSFillIn::HideDigits(int level) {
    if (m_order.empty())
        return false;
    TianShuPicker picker(m_nums);
    while (picker.PickNext()) {
        // A cap of 2 is enough to tell one filling from several, and lets the search stop at the
        // second.
        const int count = CountFillings(2);
        // m_ended must be looked at before the count, which is only cap here. The pending blank is
        // taken back before leaving.
        if (m_ended) {
            picker.Reject();
            return false;
        }
        if (count == 1)
            picker.Keep();
        else
            picker.Reject();
    }
    // On one line, level 0 keeps 1/4 of the blanks and level 3 keeps all; the column layout keeps
    // all from level 5.
    picker.KeepShare(m_column ? kColumnLayout : kLineLayout, level + 1);
    return true;
}

std::wstring ZZSFillIn::NumText(int record, bool question) const {
    if (record < 0)
        return std::wstring();
    const TianShuNum& num = m_nums[static_cast<size_t>(record)];
    return question ? num.m_text : DecimalText(num.m_value);
}

// A left subexpression's text ends with its own result, so the next symbol follows that number:
// 12＋ 35_47 is continued by － 7_40 without writing 47 again.
std::wstring ZZSFillIn::ColumnText(int i, bool question) const {
    const ZZSExpr::Node& node = m_expr.GetNode(i);
    const Op& op = m_ops[static_cast<size_t>(i)];
    std::wstring left =
        node.left.child >= 0 ? ColumnText(node.left.child, question) : NumText(op.left, question);
    std::wstring right = node.right.child >= 0 ? ColumnText(node.right.child, question)
                                               : NumText(op.right, question);
    if (!op.partials.empty()) {
        right += L"_";
        for (const Partial& p : op.partials)
            right +=
                NumText(p.num, question) + std::wstring(static_cast<size_t>(p.place) + 1, L'$');
    }
    return left + gCmd::GetSymbolByOpeValue(node.code) + L" " + right + L"_" +
           NumText(op.result, question);
}

std::wstring ZZSFillIn::Text(bool question) const {
    if (m_order.empty())
        return std::wstring();
    if (m_column)
        return ColumnText(m_expr.Root(), question);
    const std::wstring equals = L"\uFF1D";
    if (!question)
        return m_expr.GetExprText() + equals + DecimalText(m_expr.GetValue());
    std::vector<std::wstring> texts(m_operands.size());
    // The texts are placed by operand index, the order in which GetExprText looks them up.
    for (size_t k = 0; k < m_operands.size(); ++k)
        texts[k] = NumText(m_operands[k], true);
    return m_expr.GetExprText(&texts) + equals +
           NumText(m_ops[static_cast<size_t>(m_expr.Root())].result, true);
}
