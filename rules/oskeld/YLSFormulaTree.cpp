/*
 * Turns a formula's text into a tree, computes it and writes it out as question, answer or key.
 * Build must succeed first, and Evaluate must then fill m_value in the nodes, because rendering
 * reads the values of inner and hidden nodes from there. Letters are leaves that look up their
 * value by position, so one tree can be evaluated again for other values.
 */
#include "rules/oskeld/YLSFormulaTree.h"

#include "platform/runtime/crt_rand.h"
#include "rulecommon/plugin/ExprSplit.h"

namespace {

constexpr wchar_t kEqual = L'\uFF1D';
const std::wstring kBlankAfterEqual = L"  ";
const std::wstring kBlank = L"__";

}  // namespace

// Works from the outside in: enclosing brackets come off, the text is split at its main operator,
// and both halves are built the same way. One bad leaf makes every level above it return null, so
// a partly built tree never gets out.
std::unique_ptr<YLSFormulaTree> YLSFormulaTree::Build(const std::wstring& text) {
    auto node = std::make_unique<YLSFormulaTree>();
    int hidden = 0;
    const std::wstring own = StripEnclosingBrackets(text, &hidden);
    node->m_hidden = hidden != 0;
    std::wstring left, right;
    if (SplitAtMainOperator(own, node->m_op, left, right)) {
        node->m_left = Build(left);
        node->m_right = Build(right);
        if (!node->m_left || !node->m_right)
            return nullptr;
        return node;
    }
    // IsLeaf goes by m_op alone, so it is set back to 0 whatever the failed split left there.
    node->m_op = 0;
    if (own.size() == 1 && own[0] >= L'A' && own[0] <= L'H') {
        node->m_letter = own[0];
        return node;
    }
    if (!YLS::IsNumberText(own) || !node->m_constant.Parse(own))
        return nullptr;
    return node;
}

// Binding strength, used only in comparisons: a relation is weakest, then ＋ and －, then × and ÷,
// and a leaf is strongest.
int YLSFormulaTree::Class() const {
    switch (m_op) {
        case L'\uFF0B':
        case L'\uFF0D':
            return 2;
        case L'\u00D7':
        case L'\u00F7':
            return 32;
        case 0:
            return 64;
        default:
            return 1;
    }
}

// Children are computed before their parent, and the first failure ends the work. After false,
// some nodes may still hold values of an earlier evaluation, so the tree should not be rendered
// then.
bool YLSFormulaTree::Evaluate(const LetterValues& values) {
    if (IsLeaf()) {
        m_value = m_letter ? values[m_letter - L'A'] : m_constant.ToFengShu();
        return true;
    }
    if (!m_left->Evaluate(values) || !m_right->Evaluate(values))
        return false;
    const FengShu& a = m_left->m_value;
    const FengShu& b = m_right->m_value;
    switch (m_op) {
        case L'\uFF0B':
            m_value = a.Add(b);
            break;
        case L'\uFF0D':
            m_value = a.Sub(b);
            break;
        case L'\u00D7':
            m_value = a.Mul(b);
            break;
        case L'\u00F7':
            if (IsZero(b))
                return false;
            m_value = a.Div(b);
            break;
        default:  // a relation: only ＝ holds here
            // A relation takes the left side's value; the sides are compared exactly, by their
            // difference.
            m_value = a;
            return m_op == kEqual && IsZero(a.Sub(b));
    }
    return !YLS(m_value).IsNegative();
}

YLS YLSFormulaTree::Shown(const FengShu& f) {
    const FengShu s = f.GetSimplest();
    if (s.m_FengZi == 0)
        return YLS(s.m_ZhengShu);
    return YLS(s);
}

std::wstring YLSFormulaTree::LeafText(const ShownValues& shown) const {
    if (IsLeaf())
        return m_letter ? shown[m_letter - L'A'].GetText() : m_constant.GetText();
    return Shown(m_value).GetText();
}

// Only the right-hand path carries the question flag, so the blank lands on the last operand. For
// 3＋4＝7 the left side is written in full as "3＋4" and the right leaf becomes two spaces, giving
// "3＋4＝  ".
std::wstring YLSFormulaTree::Render(const ShownValues& shown, bool question,
                                    wchar_t parentOp) const {
    if (IsLeaf() || m_hidden) {
        if (question)
            return parentOp == kEqual ? kBlankAfterEqual : kBlank;
        return LeafText(shown);
    }
    std::wstring left;
    if (m_left->IsLeaf() || m_left->m_hidden) {
        left = m_left->LeafText(shown);
    } else {
        left = m_left->Render(shown, false, m_op);
        if (m_left->Class() < Class())
            left = L"(" + left + L")";
    }
    std::wstring right;
    // A hidden right node in a question takes the other branch, where its own Render call returns
    // the blank.
    if (m_right->IsLeaf() || (m_right->m_hidden && !question)) {
        right = question ? (m_op == kEqual ? kBlankAfterEqual : kBlank) : m_right->LeafText(shown);
    } else {
        right = m_right->Render(shown, question, m_op);
        // Equal class also needs brackets on the right: in A－(B＋C) both are 2, and without
        // brackets C would be subtracted wrongly.
        if (!m_right->m_hidden && m_right->Class() <= Class())
            right = L"(" + right + L")";
    }
    return left + m_op + right;
}

std::wstring YLSFormulaTree::Text(const ShownValues& shown, bool question) const {
    return Render(shown, question, 0);
}

// An operand that is itself an operation adds its own key and not its value. (2＋3)×4＝20 gives
// "2＋;＋3;×4;＝20;".
std::wstring YLSFormulaTree::Key(const ShownValues& shown) const {
    if (IsLeaf())
        return LeafText(shown) + L";";
    std::wstring key = m_left->IsLeaf() || m_left->m_hidden ? m_left->LeafText(shown) + m_op + L";"
                                                            : m_left->Key(shown);
    key += m_right->IsLeaf() || m_right->m_hidden ? m_op + m_right->LeafText(shown) + L";"
                                                  : m_right->Key(shown);
    return key;
}

void YLSFormulaTree::ApplyOptions(const YouHuaSt& options) {
    if (IsLeaf()) {
        if (!m_letter)
            m_constant.ApplyYouHua(options);
        return;
    }
    if (m_hidden)
        return;
    const bool swappable = (m_op == L'\uFF0B' && options.IsOn(YouHuaSt::kPX)) ||
                           (m_op == L'\u00D7' && options.IsOn(YouHuaSt::kMX));
    // The random number is drawn only for a node that may swap, so other nodes do not advance the
    // sequence. The node's value stays right, as ＋ and × do not depend on order.
    if (swappable && (crt_rand() & 1) != 0)
        std::swap(m_left, m_right);
    m_left->ApplyOptions(options);
    m_right->ApplyOptions(options);
}
