/*
 * Holds a formula as a binary tree and uses it to narrow, test, reshape and print a problem. Build
 * makes the tree from text; NarrowSpans then tightens the letters' spans, while EvaluatePartial
 * and Evaluate compute values. The passes leave their results in the nodes' m_span and m_value, so
 * one tree serves one search at a time. Shaped, Text and Key read m_value without computing it for
 * the whole tree, so a successful evaluation with the same letter values must come first.
 */
#include "rules/oskeld/core/YLSFormulaTree.h"

#include "platform/runtime/crt_rand.h"
#include "rulecommon/plugin/ExprSplit.h"

namespace {

constexpr wchar_t kEqual = L'\uFF1D';
constexpr wchar_t kPlus = L'\uFF0B';
constexpr wchar_t kMinus = L'\uFF0D';
constexpr wchar_t kTimes = L'\u00D7';
constexpr wchar_t kDivide = L'\u00F7';
const Span kAll{0, Span::kInf};

bool Draw() {
    return (crt_rand() & 1) != 0;
}
const std::wstring kBlankAfterEqual = L"  ";
const std::wstring kBlank = L"__";

}  // namespace

// Returns null as soon as one leaf is neither a letter A to H nor a readable number, so a tree
// that exists is complete. m_hidden records that the stripped brackets were of the hidden kind;
// such a part is later shown as one value.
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
    node->m_op = 0;
    if (own.size() == 1 && own[0] >= L'A' && own[0] <= L'H') {
        node->m_letter = own[0];
        return node;
    }
    if (!YLS::IsNumberText(own) || !node->m_constant.Parse(own))
        return nullptr;
    try {  // a constant that does not convert throws where it is used
        node->m_value = node->m_constant.ToFengShu();
        // Converted once here, so that the span passes, which run after each value drawn, need not
        // convert it again.
        node->m_constantSpan = Span::Of(node->m_value);
        node->m_constantReady = true;
    } catch (int) {
        node->m_constantReady = false;
    }
    return node;
}

// Ranks how tightly the node binds, from relations up to leaves. Render uses only the order of
// these numbers to place brackets.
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

// Fails on a zero divisor, on unequal sides, on a relation other than ＝ and on any negative
// intermediate result: (A－B)＋C with 3, 5 and 4 fails at －2 although the total is 2. After a
// failure some nodes still hold older values.
bool YLSFormulaTree::Evaluate(const LetterValues& values) {
    if (IsLeaf()) {
        if (m_letter)
            m_value = values[m_letter - L'A'];
        else if (!m_constantReady)
            m_value = m_constant.ToFengShu();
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
            m_value = a;
            return m_op == kEqual && IsZero(a.Sub(b));
    }
    return !m_value.IsNegative();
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

// In question form the blank replaces the rightmost operand, so question is passed down to the
// right only: A＋B＝C gives "3＋4＝" and two spaces, A＝B＋C gives "7＝3＋__". A left part gets brackets
// only when it binds less tightly, a right part also when it binds equally, so A－(B＋C) keeps its
// brackets and (A－B)＋C loses them.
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
    // A hidden right part in question form goes to the other branch, where Render turns it into a
    // single blank.
    if (m_right->IsLeaf() || (m_right->m_hidden && !question)) {
        right = question ? (m_op == kEqual ? kBlankAfterEqual : kBlank) : m_right->LeafText(shown);
    } else {
        right = m_right->Render(shown, question, m_op);
        if (!m_right->m_hidden && m_right->Class() <= Class())
            right = L"(" + right + L")";
    }
    return left + m_op + right;
}

std::wstring YLSFormulaTree::Text(const ShownValues& shown, bool question) const {
    return Render(shown, question, 0);
}

// Each operand is written with the operator beside it: 3＋4＝7 gives "3＋;＋4;＝7;".
std::wstring YLSFormulaTree::Key(const ShownValues& shown) const {
    if (IsLeaf())
        return LeafText(shown) + L";";
    std::wstring key = m_left->IsLeaf() || m_left->m_hidden ? m_left->LeafText(shown) + m_op + L";"
                                                            : m_left->Key(shown);
    key += m_right->IsLeaf() || m_right->m_hidden ? m_op + m_right->LeafText(shown) + L";"
                                                  : m_right->Key(shown);
    return key;
}

// Copies the values along with the structure, because Shape reads m_value without evaluating
// again. A new field must be copied here as well.
std::unique_ptr<YLSFormulaTree> YLSFormulaTree::Clone() const {
    auto copy = std::make_unique<YLSFormulaTree>();
    copy->m_op = m_op;
    copy->m_hidden = m_hidden;
    copy->m_letter = m_letter;
    copy->m_constant = m_constant;
    copy->m_constantReady = m_constantReady;
    copy->m_constantSpan = m_constantSpan;
    copy->m_value = m_value;
    copy->m_span = m_span;
    if (m_left)
        copy->m_left = m_left->Clone();
    if (m_right)
        copy->m_right = m_right->Clone();
    return copy;
}

bool YLSFormulaTree::IsArithmetic() const {
    return m_op == kPlus || m_op == kMinus || m_op == kTimes || m_op == kDivide;
}

// Bit i of assigned stands for the letter A + i, so A and C together are 5. Both sides are walked
// even when the left is undetermined, since a failure on the right already rules out the branch:
// in A＝(C－D) with C 1 and D 3 the result is kFail while A is still open.
YLSFormulaTree::Partial YLSFormulaTree::EvaluatePartial(const LetterValues& values,
                                                        unsigned assigned) {
    if (IsLeaf()) {
        if (!m_letter) {
            if (!m_constantReady)
                m_value = m_constant.ToFengShu();
            return Partial::kOk;
        }
        if ((assigned & (1u << (m_letter - L'A'))) == 0)
            return Partial::kUndetermined;
        m_value = values[m_letter - L'A'];
        return Partial::kOk;
    }
    const Partial l = m_left->EvaluatePartial(values, assigned);
    const Partial r = m_right->EvaluatePartial(values, assigned);
    if (l == Partial::kFail || r == Partial::kFail)
        return Partial::kFail;
    // An undetermined node keeps its old m_value, which must not be read.
    if (l != Partial::kOk || r != Partial::kOk)
        return Partial::kUndetermined;
    const FengShu& a = m_left->m_value;
    const FengShu& b = m_right->m_value;
    switch (m_op) {
        case kPlus:
            m_value = a.Add(b);
            break;
        case kMinus:
            m_value = a.Sub(b);
            break;
        case kTimes:
            m_value = a.Mul(b);
            break;
        case kDivide:
            if (IsZero(b))
                return Partial::kFail;
            m_value = a.Div(b);
            break;
        case kEqual:
            m_value = a;
            return IsZero(a.Sub(b)) ? Partial::kOk : Partial::kFail;
        default:  // another relation: no value to test
            return Partial::kOk;
    }
    return m_value.IsNegative() ? Partial::kFail : Partial::kOk;
}

// The order matters: TopDown cuts the spans that BottomUp has just stored. This is one pass, not a
// repeat until nothing changes. On false, ctx.spans may already be partly narrowed.
bool YLSFormulaTree::NarrowSpans(SpanContext& ctx) {
    return BottomUp(ctx, true) && TopDown(ctx, kAll);
}

// exact caps each node's span at what an int whole part can hold. Relation trees are walked
// without that cap; a dependent letter's span is capped at its leaf in the formula.
bool YLSFormulaTree::BottomUp(SpanContext& ctx, bool exact) {
    // The span is worked out in a local and stored once: rewriting the member's fields one by
    // one and reading it back whole stalls the processor on every node.
    Span span;
    if (IsLeaf()) {
        if (!m_letter) {
            span = m_constantReady ? m_constantSpan : Span::Of(m_constant.ToFengShu());
        } else {
            const int i = m_letter - L'A';
            if (YLSFormulaTree* relation = ctx.relations[i]) {
                // This recursion ends because the dependencies have no cycle. With D＝B＋C, B in [2,
                // 3] and C in [4, 5], D is cut to [6, 8].
                if (!relation->BottomUp(ctx, false))
                    return false;
                ctx.spans[i] = Span::Intersect(ctx.spans[i], relation->m_span);
            }
            span = ctx.spans[i];
        }
    } else {
        if (!m_left->BottomUp(ctx, exact) || !m_right->BottomUp(ctx, exact))
            return false;
        const Span& a = m_left->m_span;
        const Span& b = m_right->m_span;
        switch (m_op) {
            case kPlus:
                span = Span::Add(a, b);
                break;
            case kMinus:
                span = Span::Sub(a, b);
                break;
            case kTimes:
                span = Span::Mul(a, b);
                break;
            case kDivide:
                span = Span::Div(a, b);
                break;
            case kEqual:
                span = Span::Intersect(a, b);
                break;
            default:
                span = kAll;
                break;
        }
        // For example, A in [2, 5] and B in [4, 9] give A－B the span [－7, 1], cut here to [0, 1].
        // Span::Mul and Span::Div rely on operands cut this way.
        span = Span::Intersect(span, kAll);  // every value of a problem is non-negative
    }
    if (exact)
        span = span.Exact();
    m_span = span;
    return !span.Empty();
}

bool YLSFormulaTree::TopDown(SpanContext& ctx, const Span& allowed, bool nonZero) {
    Span span = Span::Intersect(m_span, allowed);
    if (nonZero)
        span = span.NonZero();
    m_span = span;
    if (span.Empty())
        return false;
    if (IsLeaf()) {
        if (!m_letter)
            return true;
        const int i = m_letter - L'A';
        // Another occurrence of the same letter may have narrowed ctx.spans since m_span was
        // stored, so both are intersected.
        const Span narrowed = Span::Intersect(ctx.spans[i], m_span);
        if (narrowed.Empty())
            return false;
        // Skipping the relation when nothing moved may leave spans wider, but never loses a
        // solution.
        if (narrowed == ctx.spans[i])
            return true;
        ctx.spans[i] = narrowed;
        YLSFormulaTree* relation = ctx.relations[i];
        return !relation || relation->TopDown(ctx, narrowed, nonZero);
    }
    const Span& r = m_span;
    // A product or quotient that is not 0 has no factor 0, nor a dividend 0; a divisor is
    // never 0. A whole factor is then at least 1, which bounds the other.
    const bool partsNonZero = nonZero || r.lo >= 1;
    switch (m_op) {
        case kPlus:
            // The left side goes first, and the right then uses its narrowed span. For a sum of 10
            // with A in [0, 20] and B in [3, 4], A is cut to [6, 7].
            return m_left->TopDown(ctx, Span::Sub(r, m_right->m_span)) &&
                   m_right->TopDown(ctx, Span::Sub(r, m_left->m_span));
        case kMinus:
            return m_left->TopDown(ctx, Span::Add(r, m_right->m_span)) &&
                   m_right->TopDown(ctx, Span::Sub(m_left->m_span, r));
        case kTimes: {
            if (m_left->IsLeaf() && m_right->IsLeaf() && m_left->m_letter &&
                m_left->m_letter == m_right->m_letter) {
                // x × x = r: x lies between the roots of r's ends, so that a square fixes its
                // letter instead of leaving it every value up to r.
                const Span root = Span::Root(r, m_left->m_span.whole);
                return m_left->TopDown(ctx, root, partsNonZero) &&
                       m_right->TopDown(ctx, root, partsNonZero);
            }
            // Leaving 0 out gives the other factor an upper bound. For a product of 12 with whole
            // B in [0, 4], B counts as [1, 4], so A lies in [3, 12]; with 0 left in, A would have
            // no upper bound.
            const Span right = partsNonZero ? m_right->m_span.NonZero() : m_right->m_span;
            if (!m_left->TopDown(ctx, Span::Factor(r, right), partsNonZero))
                return false;
            const Span left = partsNonZero ? m_left->m_span.NonZero() : m_left->m_span;
            return m_right->TopDown(ctx, Span::Factor(r, left), partsNonZero);
        }
        case kDivide:
            // x ÷ y = r: x = r × y; y = x ÷ r, anything non-zero when r can only be 0.
            return m_left->TopDown(ctx, Span::Mul(r, m_right->m_span.NonZero()), partsNonZero) &&
                   m_right->TopDown(ctx, r.hi <= 0 ? kAll : Span::Div(m_left->m_span, r), true);
        case kEqual:
            return m_left->TopDown(ctx, r, nonZero) && m_right->TopDown(ctx, r, nonZero);
        default:
            return true;
    }
}

// A merged part is refused even when its value is 0 or 1, so Shape never drops it as a neutral
// operand.
bool YLSFormulaTree::PlainValue(const ShownValues& shown, YLS& out) const {
    if (!IsLeaf() || m_hidden)
        return false;
    out = m_letter ? shown[m_letter - L'A'] : m_constant;
    return true;
}

// Works on a clone, so the search's own tree keeps its form. The draws can make two calls with the
// same values differ.
std::unique_ptr<YLSFormulaTree> YLSFormulaTree::Shaped(const YouHuaSt& options,
                                                       const ShownValues& shown) const {
    return Shape(Clone(), options, shown, true);
}

// Takes over the node and may return a different one. Swapping or regrouping comes first, then the
// children are shaped, and last a neutral or zero operand is removed.
std::unique_ptr<YLSFormulaTree> YLSFormulaTree::Shape(std::unique_ptr<YLSFormulaTree> node,
                                                      const YouHuaSt& options,
                                                      const ShownValues& shown, bool root) {
    if (node->IsLeaf()) {
        if (!node->m_letter)
            node->m_constant.ApplyYouHua(options);
        return node;
    }
    if (node->m_hidden && !root) {  // the merged part: one value, in the values' number forms
        auto value = std::make_unique<YLSFormulaTree>();
        value->m_hidden = true;
        value->m_value = node->m_value;
        value->m_constant = Shown(node->m_value);
        value->m_constant.ApplyYouHua(options);
        return value;
    }
    const wchar_t op = node->m_op;
    const bool swappable = (op == kPlus && options.IsOn(YouHuaSt::kPX)) ||
                           (op == kTimes && options.IsOn(YouHuaSt::kMX));
    const bool regroup = (op == kMinus && options.IsOn(YouHuaSt::kSX)) ||
                         (op == kDivide && options.IsOn(YouHuaSt::kDX));
    const wchar_t inner = op == kMinus ? kPlus : kTimes;  // the sign of the regrouped right part
    if (swappable) {
        if (Draw())
            std::swap(node->m_left, node->m_right);
    } else if (regroup) {
        YLSFormulaTree* l = node->m_left.get();
        YLSFormulaTree* r = node->m_right.get();
        // Draw stands last, so a random number is used only when the form fits. If this draw
        // declines, the right side may still be regrouped by its own draw.
        if (l->m_op == op && !l->m_hidden && Draw()) {
            // (a－b)－c becomes a－(b＋c); (a÷b)÷c becomes a÷(b×c).
            std::unique_ptr<YLSFormulaTree> part = std::move(node->m_left);
            // (9－2)－3 becomes 9－(2＋3): the detached part is reused for 2＋3, so its value changes
            // from 7 to 5, while this node's stays 4.
            node->m_left = std::move(part->m_left);
            part->m_left = std::move(part->m_right);
            part->m_right = std::move(node->m_right);
            part->m_op = inner;
            part->m_value = op == kMinus ? part->m_left->m_value.Add(part->m_right->m_value)
                                         : part->m_left->m_value.Mul(part->m_right->m_value);
            node->m_right = std::move(part);
        } else if (r->m_op == inner && !r->m_hidden && Draw()) {
            // a－(b＋c) becomes (a－b)－c; a÷(b×c) becomes (a÷b)÷c.
            std::unique_ptr<YLSFormulaTree> part = std::move(node->m_right);
            node->m_right = std::move(part->m_right);
            part->m_right = std::move(part->m_left);
            part->m_left = std::move(node->m_left);
            part->m_op = op;
            // No zero divisor can arise: b×c was already a valid divisor, so b is not 0. Likewise
            // a－b is at least c, so it is not negative.
            part->m_value = op == kMinus ? part->m_left->m_value.Sub(part->m_right->m_value)
                                         : part->m_left->m_value.Div(part->m_right->m_value);
            node->m_left = std::move(part);
        }
    }
    // Children go first so that a removal can lead to another: in (A×0)＋B the left part may become
    // 0, which then lets the sum shrink to B.
    node->m_left = Shape(std::move(node->m_left), options, shown, false);
    node->m_right = Shape(std::move(node->m_right), options, shown, false);
    // The root keeps both operands, so a relation never loses a side.
    if (root)
        return node;

    auto zero = [] {
        auto leaf = std::make_unique<YLSFormulaTree>();
        leaf->m_constant = YLS(0);
        leaf->m_value = FengShu(0, 0, 1);
        return leaf;
    };
    YLS value;
    if (node->m_left->PlainValue(shown, value)) {
        if ((value.IsZero() && op == kPlus && options.IsOn(YouHuaSt::k0A)) ||
            (value.IsOne() && op == kTimes && options.IsOn(YouHuaSt::k1M)))
            return std::move(node->m_right);
        if (value.IsZero() && ((op == kTimes && options.IsOn(YouHuaSt::k0M)) ||
                               (op == kDivide && options.IsOn(YouHuaSt::k0D))))
            return zero();
    }
    if (node->m_right->PlainValue(shown, value)) {
        // 0 is neutral on the right of ＋ and －, and 1 on the right of × and ÷; each case has its
        // own option.
        if ((value.IsZero() && op == kPlus && options.IsOn(YouHuaSt::kA0)) ||
            (value.IsZero() && op == kMinus && options.IsOn(YouHuaSt::kS0)) ||
            (value.IsOne() && op == kTimes && options.IsOn(YouHuaSt::kM1)) ||
            (value.IsOne() && op == kDivide && options.IsOn(YouHuaSt::kD1)))
            return std::move(node->m_left);
        if (value.IsZero() && op == kTimes && options.IsOn(YouHuaSt::kM0))
            return zero();
    }
    return node;
}
