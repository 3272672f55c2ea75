/*
 * Makes a comparison problem by one search nested in another. The left side walks its operation
 * sequences, and each expression its tree accepts goes to AcceptLeft, which picks a relation,
 * narrows the partner's range to it and starts the partner's own GenerateStep. What that search
 * accepts reaches AcceptRight, which puts the whole problem into the left side's store. Workers
 * share the left side, while each has a partner of its own, found through a thread-local entry;
 * RegisterPartner must therefore run on the worker's thread before the first step.
 */
#include "rules/yestra/core/ZZSBiRDSide.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "foundation/bindings/Msg.h"
#include "foundation/codec/DecimalText.h"
#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/ZZSExpr.h"

namespace {

const wchar_t kEquals[] = L"\uFF1D";   // ＝
const wchar_t kSmaller[] = L"\uFF1C";  // ＜
const wchar_t kLarger[] = L"\uFF1E";   // ＞

// Disabled rows are included, so that a position in this list equals the row index that GetRow
// uses.
std::vector<int> RowCodes(const ZZSBiSide& side) {
    std::vector<int> codes;
    for (const ZZSCoreRow& row : side.m_vecRows)
        codes.push_back(row.m_nOpe);
    return codes;
}

// base narrowed to [from, to] (its filter kept); false when nothing is left.
bool Narrow(const ZSRange& base, long long from, long long to, ZSRange& out) {
    from = std::max<long long>(from, base.m_from);
    to = std::min<long long>(to, base.m_to);
    if (from > to)
        return false;
    out = base;
    out.SetBounds(ZSRange(from, to));
    return true;
}

}  // namespace

// ---- ZZSBiRDSide

ZZSBiRDSide::ZZSBiRDSide(bool left) : ZZSBiSide(left), m_SaveData(&m_RHData) {}

ZZSBiRDSide::~ZZSBiRDSide() = default;

void ZZSBiRDSide::Take(const ZZSBiSide& side, const RHData& head, const ZZSBiAd& options) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
        m_RHData = head;
        // The copied head brings its counters along, and a new run must start from zero.
        m_RHData.produced.store(0);
        m_RHData.stopped.store(0);
        m_RHData.finished.store(0);
    }
    // The assignment below copies the source's side flag too; the object keeps its own role.
    const bool left = m_bLeft;
    static_cast<ZZSBiSide&>(*this) = side;
    m_bLeft = left;
    m_Ad = options;
    m_YouHua.m_mask = kYouHuaMask;
    m_SaveData.Clear();
    m_bStoreWritten = false;
    m_left = {};
    m_nStepPairings = 0;
    m_bStepCut = false;
    // Kept trees were built from the operation codes of the old rows.
    m_trees.clear();
    m_Loop.Reset();
    for (ZZSCoreRow& row : m_vecRows) {
        if (row.m_bEnabled)
            row.FollowFinalRange(m_DisResult);
    }
}

bool ZZSBiRDSide::InitPool() {
    std::vector<int> counts;
    // A disabled row goes in with a negative count instead of being left out, so later rows keep
    // their index: counts 3, 2 (disabled) and 4 become 3, -2, 4.
    for (const ZZSCoreRow& row : m_vecRows)
        counts.push_back(row.m_bEnabled ? row.m_nCount : -row.m_nCount);
    m_trees.clear();
    const bool ready = m_StepPool.Init(counts, m_nStep);
    m_bOneSequence = m_StepPool.GetDistinct().size() == 1;  // one row: [r, r, ...] only
    return ready;
}

// A partner is also done when its left side is, so a stopped run ends the inner search too.
bool ZZSBiRDSide::IsDone() {
    if (m_bLeft)
        return StepCut() || m_Loop.IsOver();
    if (m_RHData.finished.load() != 0 || m_RHData.stopped.load() != 0)
        return true;
    return m_pPartner && m_pPartner->IsDone();
}

bool ZZSBiRDSide::GenerateStep() {
    // The pairing budget is renewed once per left step. Pair also calls GenerateStep, but on the
    // partner, which skips this block, so the budget covers all pairings of the step.
    if (m_bLeft) {
        if (ZZSBiRDSide* partner = FindPartner()) {
            partner->m_nStepPairings = 0;
            partner->m_bStepCut = false;
        }
    }
    if (IsDone() || !m_DisResult.IsValid())
        return false;
    // Without steps the side is a bare number, tried as the empty sequence.
    if (m_nStep == 0)
        return TrySequence({}) || StepCut();
    const std::vector<int> start = m_StepPool.DrawSequence();
    if (start.empty())
        return false;
    if (TrySequence(start))
        return true;
    if (m_bOneSequence)
        return StepCut();
    // Walks on from the drawn sequence until it comes round to it again or none follows, so a
    // false result means that every sequence reached was tried.
    for (std::vector<int> current = m_StepPool.NextSequence(start);
         !current.empty() && current != start; current = m_StepPool.NextSequence(current)) {
        if (TrySequence(current))
            return true;
    }
    return StepCut();  // a step cut short has not seen every sequence
}

bool ZZSBiRDSide::TrySequence(const std::vector<int>& sequence) {
    // Packs the bracket counts into one number: 1 small, 2 middle and 0 large give 1 + 32 = 33.
    // Different counts stay distinct while small and middle are below 16.
    const int signature =
        static_cast<int>(m_Bracket.m_small + 16 * m_Bracket.m_middle + 256 * m_Bracket.m_large);
    if (m_bLeft) {  // shared by the workers: a tree of the step's own
        ZZSBiOpeTree tree(*this, sequence);
        return tree.TryShapes(signature);
    }
    // A partner's trees are its worker's: the tree of a sequence is set up again by each search
    // (shape, ranges, filling), so the one built before serves.
    auto kept = m_trees.find(sequence);
    // Past kMaxKeptTrees a new sequence gets a tree for this call only, which bounds the memory a
    // worker holds.
    if (kept == m_trees.end() && m_trees.size() < kMaxKeptTrees)
        kept = m_trees.emplace(sequence, std::make_unique<ZZSBiOpeTree>(*this, sequence)).first;
    if (kept != m_trees.end())
        return kept->second->TryShapes(signature);
    ZZSBiOpeTree tree(*this, sequence);
    return tree.TryShapes(signature);
}

// The flag sits in the partner because the left side is shared: one worker's cut must not end the
// steps of the others.
bool ZZSBiRDSide::StepCut() const {
    if (!m_bLeft)
        return false;
    const ZZSBiRDSide* partner = FindPartner();
    return partner && partner->m_bStepCut;
}

void ZZSBiRDSide::MarkTried(const std::wstring& text) {
    if (StepCut())
        return;  // the walk was cut short: what it left is not tried
    // Lets Pair skip clearing a store that was not written.
    if (!m_bLeft)
        m_bStoreWritten = true;
    m_SaveData.TryAddKey(text);
}

namespace {

// The partner of the worker running on this thread and the left side it works for: a thread
// runs one worker at a time.
struct ThreadPartner {
    const ZZSBiRDSide* left = nullptr;
    ZZSBiRDSide* partner = nullptr;
};
thread_local ThreadPartner t_partner;

}  // namespace

// Links both ways: the thread entry leads from the left side to the partner, and m_pPartner leads
// back.
void ZZSBiRDSide::RegisterPartner(ZZSBiRDSide* partner) {
    t_partner = {this, partner};
    partner->m_pPartner = this;
}

void ZZSBiRDSide::UnregisterPartner() {
    if (t_partner.left != this)
        return;
    t_partner.partner->m_pPartner = nullptr;
    t_partner = {};
}

// Null on a thread that has no partner registered for this left side; AcceptLeft then refuses the
// expression.
ZZSBiRDSide* ZZSBiRDSide::FindPartner() const {
    return t_partner.left == this ? t_partner.partner : nullptr;
}

bool ZZSBiRDSide::AcceptLeft(const std::wstring& expr, const std::wstring& dupKey, long long value,
                             bool bare) {
    if (IsDone())
        return false;
    ZZSBiRDSide* partner = FindPartner();
    if (!partner)
        return false;
    // Holds pointers to the caller's strings, so it is valid only during this call and is reset
    // before returning.
    partner->m_left = {&expr, &dupKey, value, bare, L""};
    // Kept as a copy because Pair overwrites the partner's range; it is put back below for the
    // next left expression.
    const ZSRange p = partner->m_DisResult;

    // A difference of 0 would make "＜" or "＞" false: differences start at 1.
    const ZSRange& s = m_Ad.m_SmallRange;
    const ZSRange& b = m_Ad.m_BigRange;
    const long long sFrom = std::max<long long>(1, s.m_from);
    const long long bFrom = std::max<long long>(1, b.m_from);
    bool done = false;
    // A random first relation keeps one from being preferred; the others follow in a circle, so 2
    // is followed by 0 and 1.
    int j = crt_rand() % 3;
    for (int attempt = 0; attempt < 3 && !done; ++attempt, j = (j + 1) % 3) {
        if (partner->m_nStepPairings >= kMaxPairingsPerStep) {
            partner->m_bStepCut = true;  // the step ends without a problem
            break;
        }
        // Counted even if the relation is not chosen or out of reach.
        ++partner->m_nStepPairings;
        ZSRange range;
        if (j == 0) {
            // For a left value of 95, differences 1 to 9 and a partner range of [0, 100], the
            // right side must lie in 96 to 104, narrowed to 96 to 100.
            if (m_Ad.m_bSmall && Narrow(p, value + sFrom, value + s.m_to, range))
                done = Pair(*partner, kSmaller, range);
        } else if (j == 1) {
            if (m_Ad.m_bEqual && Narrow(p, value, value, range))
                done = Pair(*partner, kEquals, range);
        } else {
            // For a left value of 5 and differences 1 to 9 the right side must lie in -4 to 4,
            // which a range from 0 narrows to 0 to 4.
            if (m_Ad.m_bBig && Narrow(p, value - b.m_to, value - bFrom, range))
                done = Pair(*partner, kLarger, range);
        }
    }
    partner->m_DisResult = p;
    partner->m_left = {};
    return done;
}

bool ZZSBiRDSide::Pair(ZZSBiRDSide& partner, const wchar_t* sign, const ZSRange& range) {
    partner.m_DisResult = range;
    partner.m_left.sign = sign;
    // A flag left set by the previous pairing would make IsDone true and end this search before it
    // began.
    partner.m_RHData.produced.store(0);
    partner.m_RHData.stopped.store(0);
    partner.m_RHData.finished.store(0);
    if (partner.m_bStoreWritten) {  // an empty store needs no emptying
        // Right expressions tried with the previous left expression or relation must be open again
        // for this one.
        partner.m_SaveData.Clear();
        partner.m_bStoreWritten = false;
    }
    try {
        return partner.GenerateStep();
    } catch (int) {
        // Caught here so that AcceptLeft still restores the partner's range and clears m_left.
        return false;  // a failed pairing attempt
    }
}

bool ZZSBiRDSide::AcceptRight(const std::wstring& expr, const std::wstring& dupKey, long long value,
                              bool bare) {
    ZZSBiRDSide* left = m_pPartner;
    if (!left || !m_left.expr || IsDone())
        return false;
    // A right expression is tried once per pairing. The partner's store keeps no problems:
    // nothing reads them.
    m_bStoreWritten = true;
    if (!m_SaveData.InsertKey(expr))
        return false;
    const std::wstring& leftExpr = *m_left.expr;
    std::wstring question = leftExpr + left->m_Ad.m_strReplace + expr;
    // The left store is shared by the workers, so a question that one of them has already entered
    // is refused here.
    if (!left->m_SaveData.InsertKey(question))
        return false;
    const std::wstring k = DecimalText(m_left.value);
    const std::wstring v = DecimalText(value);
    // For left value 7 and right value 6 with the keys L and R this gives "L＝7;R6＝;". A bare
    // number has an empty key, leaving only its value.
    std::wstring key = *m_left.dupKey + kEquals + k + L";" + dupKey + v + kEquals + L";";
    // With values shown, 3+4 against 5+1 reads "3+4＝7＞6＝5+1". A bare side is not repeated, as in
    // "7＞6＝5+1", and without values it is "3+4＞5+1".
    std::wstring answer =
        left->m_Ad.m_bDisCalcResult && !m_left.bare ? leftExpr + kEquals + k : leftExpr;
    answer += m_left.sign;
    answer += m_Ad.m_bDisCalcResult && !bare ? v + kEquals + expr : expr;
    left->m_SaveData.AddProblem(std::move(key), std::move(question), std::move(answer));
    return true;
}

// ---- ZZSBiOpeTree

ZZSBiOpeTree::ZZSBiOpeTree(ZZSBiRDSide& side, const std::vector<int>& sequence)
    : iTreeZSOpe(sequence, RowCodes(side)), m_side(side) {}

const ZZSCoreRow& ZZSBiOpeTree::GetRow(int index) const {
    return m_side.m_vecRows[static_cast<size_t>(index)];
}

bool ZZSBiOpeTree::IsTried(const std::wstring& text) {
    return m_side.m_SaveData.IsTried(text);
}

void ZZSBiOpeTree::MarkTried(const std::wstring& text) {
    m_side.MarkTried(text);
}

// Marks the current shape together with its value, not the shape as a whole, so other values of
// that shape stay open.
void ZZSBiOpeTree::MarkValueTried() {
    if (IsLeaf())
        MarkTried(CurrentShapeText() + DecimalText(LeafValue()));
    else if (Root())
        MarkTried(CurrentShapeText() + DecimalText(Root()->value));
}

bool ZZSBiOpeTree::Accept() {
    std::wstring text, dupKey;
    long long value;
    if (IsLeaf()) {
        value = LeafValue();
        text = DecimalText(value);
    } else {
        const ZZSExpr expr = ToExpr();
        if (expr.Empty() || !expr.Verify())
            return false;
        const ZZSExpr shown = expr.Simplified(GetYouHua());
        // Simplifying may change the text but not the value; otherwise the answer would state a
        // false comparison.
        if (!shown.Verify() || shown.GetValue() != expr.GetValue()) {
            SendDiagnostic("ZZSBiOpeTree", "ZZSBiOpeTree::Accept", __LINE__, "shown.Verify()");
            return false;
        }
        value = expr.GetValue();
        text = shown.GetExprText();
        // The duplicate key comes from the expression before simplification, while the text shown
        // comes from the one after it.
        dupKey = expr.GetDupKey();
    }
    return m_side.m_bLeft ? m_side.AcceptLeft(text, dupKey, value, IsLeaf())
                          : m_side.AcceptRight(text, dupKey, value, IsLeaf());
}
