/*
 * Holds an arithmetic expression as a list of nodes whose operands are either plain numbers or
 * links to earlier nodes. Add builds it from the innermost operations outward, and Finish then
 * numbers the plain operands, which must happen before texts are supplied per operand. Simplified
 * works on a copy and folds away operations with 0 or 1 as the switches allow, hiding one side at
 * the root. Text drawing honours those hidden sides and sets brackets by precedence, while Verify
 * recomputes each node reachable from the root.
 */
#include "rulerows/intcore/ZZSExpr.h"

#include <climits>

#include "foundation/codec/DecimalText.h"
#include "numkinds/YouHuaSt.h"
#include "rulecommon/plugin/TextOps.h"
#include "rulecommon/plugin/gCmd.h"

namespace {

wchar_t Symbol(int code) {
    switch (code) {
        case gCmd::kAdd:
            return L'\uFF0B';
        case gCmd::kSub:
            return L'\uFF0D';
        case gCmd::kMul:
            return L'\u00D7';
        case gCmd::kDiv:
            return L'\u00F7';
        default:
            return gCmd::GetSymbolByOpeValue(code);
    }
}

int ClassOf(int code) {
    return gCmd::GetPrecedenceClass(code);
}

}  // namespace

int ZZSExpr::Add(int code, int row, Operand left, Operand right, int value) {
    Node node;
    node.code = code;
    node.row = row;
    node.left = left;
    node.right = right;
    node.value = value;
    m_nodes.push_back(node);
    // The returned position is what a parent stores as its child link, so operands must be added
    // before the operation that uses them; Verify refuses links that point forward.
    return static_cast<int>(m_nodes.size()) - 1;
}

void ZZSExpr::Finish() {
    m_operands = 0;
    if (!m_nodes.empty())
        Number(Root(), m_operands);
}

// Walks left before right, so plain operands are numbered in reading order: in (2＋3)×4 the numbers
// 2, 3 and 4 get 0, 1 and 2, and m_operands ends at 3. Operands that link to a node take no
// number.
void ZZSExpr::Number(int i, int& next) {
    Node& node = m_nodes[static_cast<size_t>(i)];
    if (node.left.child >= 0)
        Number(node.left.child, next);
    else
        node.left.index = next++;
    if (node.right.child >= 0)
        Number(node.right.child, next);
    else
        node.right.index = next++;
}

std::wstring ZZSExpr::GetExprText(const std::vector<std::wstring>* operandTexts) const {
    return m_nodes.empty() ? std::wstring() : Text(Root(), operandTexts);
}

std::wstring ZZSExpr::Text(int i, const std::vector<std::wstring>* operandTexts) const {
    const Node& node = m_nodes[static_cast<size_t>(i)];
    const int cls = ClassOf(node.code);
    const bool both = node.left.shown && node.right.shown;
    auto plain = [operandTexts](const Operand& operand) {
        if (!operand.shown)
            return std::wstring();
        // A negative index, or one past the end of the list, falls back to the operand's decimal
        // value, so a short list is allowed.
        if (operandTexts && operand.index >= 0 &&
            operand.index < static_cast<int>(operandTexts->size()))
            return (*operandTexts)[static_cast<size_t>(operand.index)];
        return DecimalText(operand.value);
    };

    std::wstring left;
    if (node.left.child >= 0) {
        left = Text(node.left.child, operandTexts);
        // A left subexpression needs brackets only if it binds more loosely, as in (2＋3)×4; 8－3＋2
        // already reads from the left. With the right side hidden no operator is drawn, so
        // brackets would enclose the whole text for nothing.
        if (both && ClassOf(m_nodes[static_cast<size_t>(node.left.child)].code) < cls)
            left = WrapInBrackets(left);
    } else {
        left = plain(node.left);
    }

    std::wstring right;
    if (node.right.child >= 0) {
        right = Text(node.right.child, operandTexts);
        // On the right, equal precedence needs brackets too: 8－(3＋2) is 3, while 8－3＋2 is 7.
        if (ClassOf(m_nodes[static_cast<size_t>(node.right.child)].code) <= cls) {
            if (!node.left.shown)
                return left + right;
            if (node.right.shown)
                right = WrapInBrackets(right);
        }
    } else {
        right = plain(node.right);
    }
    if (both)
        return left + Symbol(node.code) + right;
    return left + right;
}

std::wstring ZZSExpr::GetDupKey() const {
    return m_nodes.empty() ? std::wstring() : Key(Root());
}

// Joins the pieces of the plain numbers from left to right, each with the sign of its own node:
// before the number on the right side, after it on the left. (2＋3)×4 gives 2＋;＋3;×4; and 2＋3
// differs from 3＋2. Values are used even for hidden operands.
std::wstring ZZSExpr::Key(int i) const {
    const Node& node = m_nodes[static_cast<size_t>(i)];
    const wchar_t symbol = Symbol(node.code);
    std::wstring key;
    if (node.left.child >= 0) {
        key = Key(node.left.child);
    } else {
        AppendDecimal(key, node.left.value);
        key += symbol;
        key += L';';
    }
    if (node.right.child >= 0) {
        key += Key(node.right.child);
    } else {
        key += symbol;
        AppendDecimal(key, node.right.value);
        key += L';';
    }
    return key;
}

ZZSExpr ZZSExpr::Simplified(const YouHuaSt& youHua) const {
    ZZSExpr copy(*this);
    if (!copy.m_nodes.empty())
        copy.Simplify(copy.Root(), true, youHua);
    return copy;
}

// Gives the operand that should stand in the parent in place of node i: a link to the node itself
// when it stays, else the surviving side or a plain 0. Children are handled first so that folds
// cascade: with k0M and k0A on, the 0×7 in 0×7＋4 becomes 0, and the sum then reduces to 4.
ZZSExpr::Operand ZZSExpr::Simplify(int i, bool root, const YouHuaSt& youHua) {
    {
        Node& node = m_nodes[static_cast<size_t>(i)];
        if (node.left.child >= 0) {
            const Operand replaced = Simplify(node.left.child, false, youHua);
            m_nodes[static_cast<size_t>(i)].left = replaced;
        }
    }
    {
        Node& node = m_nodes[static_cast<size_t>(i)];
        if (node.right.child >= 0) {
            const Operand replaced = Simplify(node.right.child, false, youHua);
            m_nodes[static_cast<size_t>(i)].right = replaced;
        }
    }
    Node& node = m_nodes[static_cast<size_t>(i)];
    Operand self;
    self.child = i;
    self.value = node.value;
    Operand zero;
    zero.value = 0;
    const int code = node.code;

    // Only a plain number triggers a rule. A subexpression that merely has the value 0, such as
    // 5－5, is left standing.
    if (node.left.child < 0) {
        const int lv = node.left.value;
        if ((youHua.IsOn(YouHuaSt::k0A) && lv == 0 && code == gCmd::kAdd) ||
            (youHua.IsOn(YouHuaSt::k1M) && lv == 1 && code == gCmd::kMul)) {
            // The surviving side may itself be a subexpression; returning the operand carries its
            // link along. The root has no parent to take the replacement, so it stays a node and
            // hides the dropped side instead.
            if (!root)
                return node.right;
            node.left.shown = false;
            return self;
        }
        if ((youHua.IsOn(YouHuaSt::k0M) && lv == 0 && code == gCmd::kMul) ||
            (youHua.IsOn(YouHuaSt::k0D) && lv == 0 && code == gCmd::kDiv)) {
            if (!root)
                return zero;
            node.left.shown = false;
            // The other side may be any number or subexpression. Putting 0 there makes the root's
            // text read 0, since hidden sides and the operator are not drawn.
            node.right = zero;
            return self;
        }
    }
    // The remaining rules look at a plain right operand. The left rules came first, so 1×1 with
    // both switches on drops its left 1.
    if (node.right.child >= 0)
        return self;
    const int rv = node.right.value;
    if ((youHua.IsOn(YouHuaSt::kA0) && rv == 0 && code == gCmd::kAdd) ||
        (youHua.IsOn(YouHuaSt::kS0) && rv == 0 && code == gCmd::kSub) ||
        (youHua.IsOn(YouHuaSt::kM1) && rv == 1 && code == gCmd::kMul) ||
        (youHua.IsOn(YouHuaSt::kD1) && rv == 1 && code == gCmd::kDiv)) {
        if (!root)
            return node.left;
        node.right.shown = false;
        return self;
    }
    if (youHua.IsOn(YouHuaSt::kM0) && rv == 0 && code == gCmd::kMul) {
        if (!root)
            return zero;
        node.right.shown = false;
        node.left = zero;
        return self;
    }
    return self;
}

bool ZZSExpr::Verify() const {
    if (m_nodes.empty())
        return false;
    // Each reachable node, once, from the root; a node refers only to earlier ones.
    std::vector<int> stack{Root()};
    while (!stack.empty()) {
        const Node& node = m_nodes[static_cast<size_t>(stack.back())];
        const int at = stack.back();
        stack.pop_back();
        int64_t operand[2];
        const Operand* sides[2] = {&node.left, &node.right};
        for (int s = 0; s < 2; ++s) {
            const Operand& o = *sides[s];
            if (o.child >= 0) {
                // Links must point to earlier nodes, so positions fall along every path and the
                // walk ends even on a malformed list.
                if (o.child >= at)
                    return false;
                const Node& child = m_nodes[static_cast<size_t>(o.child)];
                // The operand keeps its own copy of the child's value, and the arithmetic below
                // uses that copy, so the two must agree.
                if (o.value != child.value)
                    return false;
                stack.push_back(o.child);
            }
            operand[s] = o.value;
        }
        const int64_t l = operand[0];
        const int64_t r = operand[1];
        // Intermediate results count as well: (3－5)＋4 is refused although its final value is 2.
        if (l < 0 || r < 0 || node.value < 0)
            return false;
        const std::optional<int64_t> v = Apply(node.code, l, r);
        // The result is compared in 64 bits, so a product beyond the int range is refused rather
        // than wrapped to a matching value.
        if (!v || *v > INT_MAX || *v != node.value)
            return false;
    }
    return true;
}
