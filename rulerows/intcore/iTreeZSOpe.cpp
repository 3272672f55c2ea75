/*
 * Arranges a fixed sequence of operations as binary trees and searches for integers that fill
 * them. The nodes stay in sequence order in m_nodes, so a node's index is its in-order position
 * and a change of shape only rewrites links. TryShapes walks the shapes with the wanted bracket
 * signature, links their nodes in level order and calls FillNumbers, which narrows ranges from the
 * leaves up, picks a root value and splits it downwards through AssignValue and TrySolve.
 * NextSolution varies a filling under the same root value until Accept takes one or Over ends the
 * search. ToExpr reads out the finished tree.
 */
#include "rulerows/intcore/iTreeZSOpe.h"

#include <algorithm>
#include <climits>

#include "foundation/codec/DecimalText.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/plugin/TextOps.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/PostOrder.h"
#include "rulerows/intcore/ZZSCoreRow.h"

namespace {

// Entry n is the number of binary tree shapes with n nodes, such as 5 for 3 nodes. The table must
// reach kMaxSteps, since the ranking below indexes it with span lengths.
constexpr uint64_t kCatalan[] = {1, 1, 2, 5, 14, 42, 132, 429, 1430, 4862, 16796};
static_assert(sizeof kCatalan / sizeof kCatalan[0] == iTreeZSOpe::kMaxSteps + 1);

// Bracket weights by level: ( [ { 〖.
constexpr int kBracketWeight[] = {0, 1, 16, 256, 4096};

// target = target ∩ with, keeping target's digit filter; false (target unchanged) when the
// common part is empty.
bool NarrowTo(ZSRange& target, const ZSRange& with) {
    const ZSRange both = ZSRange::Intersect(target, with);
    if (!both.IsValid())
        return false;
    target.SetBounds(both);
    return true;
}

// The same where an empty result ends the attempt.
void Narrow(ZSRange& target, const ZSRange& with) {
    if (!NarrowTo(target, with))
        throw kZSRangeInvalid;
}

// Cuts target to the quotient of dividend by divisor; false when there is no non-zero divisor
// or no common part. The search meets these often, so they return rather than throw.
bool NarrowToQuotient(ZSRange& target, const ZSRange& dividend, const ZSRange& divisor) {
    ZSRange quotient;
    return ZSRange::TryDiv(dividend, divisor, quotient) && NarrowTo(target, quotient);
}

bool FitsInt(int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// A random index below n, n at most 16796.
uint64_t RandBelow(uint64_t n) {
    // Two draws are joined because one 15-bit draw, as the shift assumes, has 32768 values: taken
    // modulo 16796, the indices below 15972 would come up twice as often as the rest.
    const uint64_t r =
        (static_cast<uint64_t>(crt_rand()) << 15) | static_cast<uint64_t>(crt_rand());
    return r % n;
}

std::pair<const iTreeZSOpe::Node*, const iTreeZSOpe::Node*> Children(const iTreeZSOpe::Node* node) {
    return {node->pLeft, node->pRight};
}

struct Signature {
    // Weights of the bracket pairs inside the subtree; a pair around the subtree itself is added
    // by its parent.
    int sum = 0;
    int level = 0;  // the largest bracket inside
};

}  // namespace

// An empty sequence makes a leaf, a plain number without nodes. A sequence above kMaxSteps leaves
// the tree without nodes and not a leaf, so GetShapeCount gives 0 and TryShapes fails at once. A
// row index outside codes gets code 0, which OperandCandidates refuses later.
iTreeZSOpe::iTreeZSOpe(const std::vector<int>& sequence, const std::vector<int>& codes) {
    if (sequence.empty()) {
        m_leaf = true;
        return;
    }
    if (sequence.size() > static_cast<size_t>(kMaxSteps))
        return;
    m_nodes.resize(sequence.size());
    m_classes.resize(sequence.size());
    for (size_t i = 0; i < sequence.size(); ++i) {
        const int row = sequence[i];
        m_nodes[i].ope = row;
        m_nodes[i].code = row >= 0 && static_cast<size_t>(row) < codes.size()
                              ? codes[static_cast<size_t>(row)]
                              : 0;
        m_classes[i] = gCmd::GetPrecedenceClass(m_nodes[i].code);
    }
    const int n = static_cast<int>(m_nodes.size());
    m_root = BuildFirst(0, n, nullptr);
    // The rank of the bracket-free shape is kept as the origin of the shape numbers, so that index
    // 0 in SetShape means this shape.
    m_firstRank = Rank(m_root, 0, n);
    m_shape = 0;
}

// ---- shapes

int iTreeZSOpe::FirstRoot(int lo, int hi) const {
    // Picks the last operation of the lowest precedence class as root. The comparison with <=
    // moves ties to the right, so of two equal operations the second becomes the root and the
    // first its left child, which needs no brackets.
    int root = lo;
    for (int i = lo; i < hi; ++i) {
        if (m_classes[static_cast<size_t>(i)] <= m_classes[static_cast<size_t>(root)])
            root = i;
    }
    return root;
}

iTreeZSOpe::Node* iTreeZSOpe::BuildFirst(int lo, int hi, Node* parent) {
    if (lo >= hi)
        return nullptr;
    const int r = FirstRoot(lo, hi);
    Node* node = &m_nodes[static_cast<size_t>(r)];
    node->pParent = parent;
    node->pLeft = BuildFirst(lo, r, node);
    node->pRight = BuildFirst(r + 1, hi, node);
    return node;
}

// Shapes of the positions lo..hi-1 are ranked by their root position, then by the left
// subtree's rank, then by the right subtree's.
uint64_t iTreeZSOpe::Rank(const Node* node, int lo, int hi) const {
    // The sum skips the shapes whose root stands further left. For 3 positions with the root at 2
    // it skips 2 + 1 shapes; if the left subtree has its own root at 1, its rank 1 is added,
    // giving 4, the last of the 5 ranks.
    if (lo >= hi || !node)
        return 0;
    const int r = static_cast<int>(node - m_nodes.data());
    uint64_t rank = 0;
    for (int i = lo; i < r; ++i)
        rank += kCatalan[i - lo] * kCatalan[hi - 1 - i];
    const uint64_t rightCount = kCatalan[hi - 1 - r];
    return rank + Rank(node->pLeft, lo, r) * rightCount + Rank(node->pRight, r + 1, hi);
}

// Inverts Rank. For 3 positions and rank 4, the roots 0 and 1 take off 2 and 1 and leave rank 1
// under root 2. The divisor is 1 there, so the left span gets rank 1 and the right span 0.
iTreeZSOpe::Node* iTreeZSOpe::Build(int lo, int hi, uint64_t rank, Node* parent) {
    if (lo >= hi)
        return nullptr;
    int r = lo;
    // The last position needs no test: a rank that is still left over must belong to it.
    for (; r < hi - 1; ++r) {
        const uint64_t count = kCatalan[r - lo] * kCatalan[hi - 1 - r];
        if (rank < count)
            break;
        rank -= count;
    }
    const uint64_t rightCount = kCatalan[hi - 1 - r];
    Node* node = &m_nodes[static_cast<size_t>(r)];
    node->pParent = parent;
    node->pLeft = Build(lo, r, rank / rightCount, node);
    node->pRight = Build(r + 1, hi, rank % rightCount, node);
    return node;
}

uint64_t iTreeZSOpe::GetShapeCount() const {
    if (m_leaf)
        return 1;
    return m_nodes.empty() ? 0 : kCatalan[m_nodes.size()];
}

// Takes the index modulo the shape count and relinks the same nodes. The level-order links are not
// renewed here, so LinkLevelOrder has to run before the new shape is filled.
void iTreeZSOpe::SetShape(uint64_t index) {
    const uint64_t count = GetShapeCount();
    if (count == 0 || m_leaf)
        return;
    m_shape = index % count;
    // The ranks are rotated by m_firstRank: with 5 shapes and a first rank of 4, index 0 builds
    // rank 4 and index 1 builds rank 0.
    m_root = Build(0, static_cast<int>(m_nodes.size()), (m_firstRank + m_shape) % count, nullptr);
}

void iTreeZSOpe::NextShape() {
    SetShape(m_shape + 1);
}

// Counts the bracket pairs by level in base 16. Two pairs side by side at level 1 give 2, while a
// pair around another gives 1 + 16 = 17. A tree of at most 10 nodes has at most 9 child links and
// so at most 9 pairs, which keeps a level's count from carrying into the next.
int iTreeZSOpe::GetBracketSignature() const {
    if (!m_root)
        return 0;
    std::vector<Signature> sig(m_nodes.size());
    VisitPostOrder(static_cast<const Node*>(m_root), Children, [&](const Node* node) {
        const int cls = gCmd::GetPrecedenceClass(node->code);
        Signature s;
        auto side = [&](const Node* child, bool bracketed) {
            // The post-order visit has already filled the child's entry.
            const Signature& c = sig[static_cast<size_t>(child - m_nodes.data())];
            s.sum += c.sum;
            s.level = std::max(s.level, c.level);
            if (bracketed) {
                // A pair stands one level above the deepest pair inside it; levels past 4 share
                // the last weight.
                const int level = std::min(c.level + 1, 4);
                s.sum += kBracketWeight[level];
                s.level = std::max(s.level, level);
            }
        };
        if (node->pLeft)
            side(node->pLeft, gCmd::GetPrecedenceClass(node->pLeft->code) < cls);
        // A right child of equal class is bracketed too, unlike a left one, because a - (b - c)
        // differs from a - b - c. ShapeText must keep the same two tests.
        if (node->pRight)
            side(node->pRight, gCmd::GetPrecedenceClass(node->pRight->code) <= cls);
        sig[static_cast<size_t>(node - m_nodes.data())] = s;
    });
    return sig[static_cast<size_t>(m_root - m_nodes.data())].sum;
}

namespace {

// Writes the operations in order, with brackets where precedence needs them. Rows 3 and 5 of equal
// class with 5 as the root give "#3@#5@"; with 3 as the root, the part of row 5 is wrapped.
std::wstring ShapeText(const iTreeZSOpe::Node* node) {
    const int cls = gCmd::GetPrecedenceClass(node->code);
    std::wstring text;
    if (node->pLeft) {
        std::wstring left = ShapeText(node->pLeft);
        text = gCmd::GetPrecedenceClass(node->pLeft->code) < cls ? WrapInBrackets(left) : left;
    }
    text += L'#';
    AppendDecimal(text, node->ope);
    text += L'@';
    if (node->pRight) {
        std::wstring right = ShapeText(node->pRight);
        text += gCmd::GetPrecedenceClass(node->pRight->code) <= cls ? WrapInBrackets(right) : right;
    }
    return text;
}

}  // namespace

std::wstring iTreeZSOpe::GetShapeText() const {
    if (m_leaf)
        return L"#";
    return m_root ? ShapeText(m_root) : std::wstring();
}

// Joins the nodes into a ring in level order, so the node before the root is the last one of the
// deepest level. NextSolution walks this ring backwards and so meets children before their
// parents.
void iTreeZSOpe::LinkLevelOrder() {
    if (!m_root)
        return;
    // The list is both the queue and the result: it grows while the loop reads it.
    std::vector<Node*> order{m_root};
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->pLeft)
            order.push_back(order[i]->pLeft);
        if (order[i]->pRight)
            order.push_back(order[i]->pRight);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->pNextLO = order[(i + 1) % order.size()];
        order[(i + 1) % order.size()]->pPrevLO = order[i];
    }
}

bool iTreeZSOpe::TryShapes(int signature) {
    const uint64_t count = GetShapeCount();
    if (count == 0)
        return false;
    // Only shape 0 is free of brackets, so no other need be looked at for it.
    const uint64_t visits = signature == 0 ? 1 : count;
    // A random start followed by count steps of NextShape, which wraps, visits each shape once.
    SetShape(signature == 0 ? 0 : RandBelow(count));
    for (uint64_t k = 0; k < visits; ++k) {
        // True also means that the search was ended, so it does not by itself tell that a filling
        // was accepted.
        if (Over())
            return true;
        if (GetBracketSignature() == signature) {
            LinkLevelOrder();
            try {
                if (FillNumbers())
                    return true;
            } catch (int) {
                // An error thrown while filling gives up this shape alone; the walk goes on with
                // the next.
                ++m_failedAttempts;
            }
        }
        NextShape();
    }
    return false;
}

// ---- filling

void iTreeZSOpe::NarrowRanges(Node* node) {
    // Children are narrowed before their parent, because the parent's operand ranges are then cut
    // to the children's finished result ranges. An operand that is a subexpression starts from ML
    // or MR, a plain number from DL or DR.
    const ZZSCoreRow& row = GetRow(node->ope);
    node->resultRange = row.MV;
    if (node->pLeft) {
        node->leftRange = row.ML;
        NarrowRanges(node->pLeft);
    } else {
        node->leftRange = row.DL;
    }
    if (node->pRight) {
        node->rightRange = row.MR;
        NarrowRanges(node->pRight);
    } else {
        node->rightRange = row.DR;
    }
    ZSRange& L = node->leftRange;
    ZSRange& R = node->rightRange;
    ZSRange& V = node->resultRange;
    // A subexpression's value lies within its own result range too (AssignValue holds its
    // operand to both): narrowing with it at once leaves the same fillings and finds a shape
    // that has none before its values are walked.
    if (node->pLeft)
        Narrow(L, node->pLeft->resultRange);
    if (node->pRight)
        Narrow(R, node->pRight->resultRange);
    // Each range is cut by the inverse operation, using the cuts made just before it, so the order
    // matters. For an addition with L 0 to 10, R 3 to 5 and V 0 to 6, L becomes 0 to 3, R stays
    // and V becomes 3 to 6. An empty common part throws and so rules out the whole shape.
    switch (node->code) {
        case gCmd::kAdd:
            Narrow(L, ZSRange::Sub(V, R));
            Narrow(R, ZSRange::Sub(V, L));
            Narrow(V, ZSRange::Add(L, R));
            break;
        case gCmd::kSub:
            Narrow(L, ZSRange::Add(V, R));
            Narrow(R, ZSRange::Sub(L, V));
            Narrow(V, ZSRange::Sub(L, R));
            break;
        case gCmd::kMul:
            Narrow(L, ZSRange::Div(V, R));
            Narrow(R, ZSRange::Div(V, L));
            Narrow(V, ZSRange::Mul(L, R));
            break;
        case gCmd::kDiv:
            Narrow(L, ZSRange::Mul(V, R));
            Narrow(R, ZSRange::Div(L, V));
            Narrow(V, ZSRange::Div(L, R));
            break;
        default:
            break;
    }
}

// Works out which operands can still give the node's value. The cuts go into copies, as leftRange
// and rightRange must remain whole for the next value. For a product of 12 with L 1 to 10 and R 2
// to 4, the left candidates shrink to 3 to 6.
bool iTreeZSOpe::OperandCandidates(Node* node) {
    const int64_t V = node->value;
    const ZSRange& L = node->leftRange;
    const ZSRange& R = node->rightRange;
    const ZSRange value(V, V);
    node->leftCand = L;
    node->rightCand = R;
    switch (node->code) {
        case gCmd::kAdd:
            return NarrowTo(node->leftCand, ZSRange::Sub(V, R)) &&
                   NarrowTo(node->rightCand, ZSRange::Sub(V, L));
        case gCmd::kSub:
            return NarrowTo(node->leftCand, ZSRange::Add(V, R)) &&
                   NarrowTo(node->rightCand, ZSRange::Sub(L, V));
        case gCmd::kMul:
            // A product of 0 puts no bound on one operand as long as the other is 0, so both keep
            // their full ranges.
            return V == 0 || (NarrowToQuotient(node->leftCand, value, R) &&
                              NarrowToQuotient(node->rightCand, value, L));
        case gCmd::kDiv:
            return NarrowTo(node->leftCand, ZSRange::Mul(V, R)) &&
                   NarrowToQuotient(node->rightCand, L, value);
        default:
            throw kZSRangeInvalid;  // no operation to split a value by
    }
}

// Computes the left operand that the value and a chosen right operand demand. Only the right side
// is walked, and the left follows from it.
bool iTreeZSOpe::SolveLeft(Node* node, int right, int& left) {
    const int64_t V = node->value;
    const int64_t r = right;
    int64_t l;
    switch (node->code) {
        case gCmd::kAdd:
            l = V - r;
            break;
        case gCmd::kSub:
            l = V + r;
            break;
        case gCmd::kMul:
            if (r != 0) {
                // The product must be exact: 12 with a right operand of 5 has no whole left
                // operand.
                if (V % r != 0)
                    return false;
                l = V / r;
            } else {
                // With a right operand of 0 the left one is free, so it is drawn at random; a
                // second call with the same right operand may give another.
                int any;
                if (V != 0 || !node->leftCand.Rand(any, WalkStop()))
                    return false;
                l = any;
            }
            break;
        case gCmd::kDiv:
            if (r == 0)
                return false;  // never a division by zero
            l = V * r;
            break;
        default:
            return false;
    }
    // The arithmetic above runs in 64 bits, where sums and products of two ints cannot overflow,
    // and is tested before it is cut back to int.
    if (!FitsInt(l))
        return false;
    left = static_cast<int>(l);
    return true;
}

// Tests one right operand and fills both subtrees with the resulting values. The node's own
// operands are stored only after both subtrees succeed, so a failure keeps the old left and right
// here, though the nodes below may already have changed.
bool iTreeZSOpe::TrySolve(Node* node, int right) {
    int left;
    if (!SolveLeft(node, right, left))
        return false;
    // The left operand was computed, not drawn from its candidates, so its bounds and digit
    // filters are checked here.
    if (left < node->leftCand.m_from || left > node->leftCand.m_to ||
        !node->leftCand.PassFilter(left) || !node->leftRange.PassFilter(left) ||
        !node->rightRange.PassFilter(right))
        return false;
    if (node->pLeft && !AssignValue(node->pLeft, left))
        return false;
    if (node->pRight && !AssignValue(node->pRight, right))
        return false;
    node->left = left;
    node->right = right;
    // NextSolution uses this to restore the node after its walk ends.
    node->lastRight = right;
    return true;
}

// Gives the node a value and looks for a first split of it, starting from a random right operand.
// Clearing exhausted lets NextSolution walk this node again under the new value.
bool iTreeZSOpe::AssignValue(Node* node, int value) {
    node->value = value;
    node->exhausted = false;
    if (!node->resultRange.PassFilter(value))
        return false;
    try {
        // No candidates (no usable divisor, no common part) is the common way to fail here:
        // it returns; only invalid ranges throw.
        if (!OperandCandidates(node) ||
            (node->pLeft && !NarrowTo(node->leftCand, node->pLeft->resultRange)) ||
            (node->pRight && !NarrowTo(node->rightCand, node->pRight->resultRange)))
            return false;
    } catch (int) {
        return false;
    }
    int right;
    if (!node->rightCand.Rand(right, WalkStop()))
        return false;
    while (!Over()) {
        if (TrySolve(node, right)) {
            // The walk start is the operand that worked, not the one first drawn, so NextSolution
            // knows when it has come round.
            node->walkStart = right;
            return true;
        }
        if (!node->rightCand.Next(right, WalkStop()))
            return false;
    }
    return false;
}

// Looks for another filling under the same root value, one node at a time from start back along
// the ring. A node keeps its value and changes only how it splits it, so its ancestors stay valid.
// When start and stop are the same node, the whole ring is covered once.
bool iTreeZSOpe::NextSolution(Node* start, Node* stop) {
    Node* p = start;
    for (;;) {
        if (Over())
            return false;
        if (!p->exhausted) {
            int right = p->right;
            for (;;) {
                const int before = right;
                const bool stepped = p->rightCand.Next(right, WalkStop());
                // A false from Next ends the walk only if the operand did not move; if it moved,
                // the new operand is still tried unless it is the walk start.
                if ((!stepped && right == before) || right == p->walkStart) {
                    p->exhausted = true;
                    break;
                }
                if (TrySolve(p, right))
                    return true;
                if (Over())
                    return false;
            }
            // Failed tries may have left the subtrees split for other values: the last
            // filling that succeeded here is made again.
            if (!TrySolve(p, p->lastRight))
                return false;
            p->exhausted = true;
        }
        p = p->pPrevLO;
        if (p == stop)
            return false;
    }
}

bool iTreeZSOpe::FillLeaf() {
    m_shapeText = GetShapeText();
    if (IsTried(m_shapeText))
        return false;
    ZSRange range(GetFinalRange());
    int v;
    for (bool more = range.Rand(v, WalkStop()); more && !Over(); more = range.Next(v, WalkStop())) {
        if (IsTried(m_shapeText + DecimalText(v)))
            continue;
        // A leaf has no node to hold its number, so it is stored here before Accept is asked.
        m_leafValue = v;
        if (Accept())
            return true;
        MarkWalkedValueTried();
    }
    return false;
}

// Fills the current shape, trying root values from a random start. LinkLevelOrder must have run
// for this shape, as the search for further fillings follows its links.
bool iTreeZSOpe::FillNumbers() {
    if (m_leaf)
        return FillLeaf();
    if (!m_root)
        return false;
    m_shapeText = GetShapeText();
    if (IsTried(m_shapeText))
        return false;
    try {
        NarrowRanges(m_root);
    } catch (int code) {
        if (code == kZSRangeInvalid) {
            // The ranges contradict each other whatever the root value, so the shape as a whole is
            // marked.
            MarkTried(m_shapeText);
            return false;
        }
    }
    const ZSRange& finalRange = GetFinalRange();
    // A copy is cut to the final range, which leaves the root's own range as NarrowRanges made it.
    // The copy keeps the root row's digit filter, so the final range's filter is asked for each
    // value in the loop.
    ZSRange rootRange(m_root->resultRange);
    {
        const ZSRange both = ZSRange::Intersect(finalRange, rootRange);
        if (!both.IsValid())
            return false;
        rootRange.SetBounds(both);
    }
    Node* last = m_root->pPrevLO ? m_root->pPrevLO : m_root;
    int v;
    for (bool more = rootRange.Rand(v, WalkStop()); more && !Over();
         more = rootRange.Next(v, WalkStop())) {
        if (!finalRange.PassFilter(v) || IsTried(m_shapeText + DecimalText(v)))
            continue;
        if (!AssignValue(m_root, v)) {
            MarkWalkedValueTried();
            continue;
        }
        if (Accept())
            return true;
        // Starting and stopping at the last node takes the walk through the whole tree, deepest
        // level first and the root at the end.
        while (NextSolution(last, last)) {
            if (Accept())
                return true;
        }
        MarkWalkedValueTried();
    }
    return false;
}

// Turns the filled tree into an expression. The post-order visit adds the operands' subexpressions
// first, so their indices are known when the parent refers to them. A leaf has no root and gives
// an empty expression.
ZZSExpr iTreeZSOpe::ToExpr() const {
    ZZSExpr expr;
    if (!m_root)
        return expr;
    // Maps a node's position in the sequence to its index in the expression; the two differ
    // because children are added before parents.
    std::vector<int> index(m_nodes.size(), -1);
    VisitPostOrder(static_cast<const Node*>(m_root), Children, [&](const Node* node) {
        ZZSExpr::Operand left;
        ZZSExpr::Operand right;
        if (node->pLeft) {
            left.child = index[static_cast<size_t>(node->pLeft - m_nodes.data())];
            left.value = node->pLeft->value;
        } else {
            left.value = node->left;
        }
        if (node->pRight) {
            right.child = index[static_cast<size_t>(node->pRight - m_nodes.data())];
            right.value = node->pRight->value;
        } else {
            right.value = node->right;
        }
        index[static_cast<size_t>(node - m_nodes.data())] =
            expr.Add(node->code, node->ope, left, right, node->value);
    });
    expr.Finish();
    return expr;
}
