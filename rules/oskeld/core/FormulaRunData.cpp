#include "rules/oskeld/core/FormulaRunData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/bindings/Msg.h"
#include "foundation/codec/DecimalText.h"
#include "platform/crindle/FormulaGrammar.h"
#include "rules/oskeld/core/YLSFormulaTree.h"

namespace {

constexpr wchar_t kEqual = L'\uFF1D';
constexpr size_t kMaxWorkingText = 100000;

// "请先设置出题公式！"
const std::wstring kNoFormula = L"\u8BF7\u5148\u8BBE\u7F6E\u51FA\u9898\u516C\u5F0F\uFF01";
// "出题公式格式有误！"
const std::wstring kBadFormula = L"\u51FA\u9898\u516C\u5F0F\u683C\u5F0F\u6709\u8BEF\uFF01";
// "出题公式的除数不能为0！"
const std::wstring kZeroDivisor =
    L"\u51FA\u9898\u516C\u5F0F\u7684\u9664\u6570\u4E0D\u80FD\u4E3A0\uFF01";
// "变量的依赖关系不能循环！"
const std::wstring kCycle =
    L"\u53D8\u91CF\u7684\u4F9D\u8D56\u5173\u7CFB\u4E0D\u80FD\u5FAA\u73AF\uFF01";

// "变量 X 没有设置条件！"
std::wstring NoRowNotice(wchar_t letter) {
    return L"\u53D8\u91CF " + std::wstring(1, letter) +
           L" \u6CA1\u6709\u8BBE\u7F6E\u6761\u4EF6\uFF01";
}
// "变量 X 的依赖关系有误！"
std::wstring BadRelationNotice(wchar_t letter) {
    return L"\u53D8\u91CF " + std::wstring(1, letter) +
           L" \u7684\u4F9D\u8D56\u5173\u7CFB\u6709\u8BEF\uFF01";
}

std::string LettersIn(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= L'A' && c <= L'H' && out.find(static_cast<char>(c)) == std::string::npos)
            out += static_cast<char>(c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The size of a range as the choice of the solving letter counts it.
int64_t RangeSize(const YLSRange& r) {
    auto size = [](const ZSRange& z) { return std::max<int64_t>(z.m_to - z.m_from + 1, 0); };
    switch (r.Kind()) {
        case YLS::kInteger:
            return size(r.m_ZS);
        case YLS::kDecimal:
            return size(r.m_XS.m_ZS) * size(r.m_XS.m_XS);
        default:
            return size(r.m_FS.m_ZS) * size(r.m_FS.m_FZ) * size(r.m_FS.m_FM);
    }
}

// The next value of a walk that Rand started; false too once the countdown's stop said over.
bool NextValue(YLSRange& r, YLS& v, ZSRange::StopCountdown& countdown) {
    switch (r.Kind()) {
        case YLS::kInteger:
            return r.m_ZS.Next(v.ZS, countdown);
        case YLS::kDecimal: {
            XiaoShu d = v.XS;
            if (!r.m_XS.Next(d, countdown))
                return false;
            v.SetXiaoShu(d);
            return true;
        }
        default:
            return r.m_FS.Next(v.FS, countdown);
    }
}

std::wstring Substituted(const std::wstring& text, wchar_t letter, const std::wstring& by) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == letter)
            out += L"(" + by + L")";
        else
            out += c;
    }
    return out;
}

}  // namespace

FormulaRunData::FormulaRunData() : m_SaveData(&m_RHData) {}

std::wstring FormulaRunData::Prepare(const FormulaCore& loaded) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
        static_cast<FormulaCore&>(*this) = loaded;
        m_RHData.produced.store(0);
        m_RHData.stopped.store(0);
        m_RHData.finished.store(0);
    }
    m_SaveData.Clear();
    {
        std::lock_guard<std::shared_mutex> lock(m_usedLock);
        m_used.clear();
        m_taken.clear();
        m_kept.clear();
        m_bits = std::vector<BitLine>();
    }
    m_firstSpans = {};
    m_narrowing = true;
    m_spansThrew = false;
    m_tracksEnds = false;
    m_solvedSpan = Span{1, 0};
    m_ends.lo.store(1);
    m_ends.hi.store(0);
    m_prepared = false;
    m_working.clear();
    m_terms = TermForm();
    m_deps = {};
    m_depLetters.clear();
    m_freeOrder.clear();
    m_nonZero.clear();
    m_solving = kNoLetter;
    m_solveP.clear();
    m_solveQ.clear();
    m_tree.reset();
    for (auto& relation : m_relationTrees)
        relation.reset();
    m_Loop.Reset();

    if (m_strFormula.empty())
        return kNoFormula;
    if (!CheckValid(m_strFormula).empty())
        return kBadFormula;

    // The rows of the letters that take part: those of the formula and, through the
    // relations, those the dependencies name.
    std::string letters = LettersIn(m_strFormula);
    for (size_t i = 0; i < letters.size(); ++i) {
        const FormulaCoreRow* row = RowOf(letters[i]);
        if (!row || !row->m_bInUse ||
            (row->m_nKind != FormulaCoreRow::kRange && row->m_nKind != FormulaCoreRow::kDependency))
            return NoRowNotice(letters[i]);
        if (row->m_nKind != FormulaCoreRow::kDependency)
            continue;
        if (!CheckRelationValid(row->m_relation).empty())
            return BadRelationNotice(letters[i]);
        m_depLetters += letters[i];
        for (char c : LettersIn(row->m_relation)) {
            if (letters.find(c) == std::string::npos)
                letters += c;
        }
    }
    std::sort(m_depLetters.begin(), m_depLetters.end());

    // No cycle among the dependencies (substitution would never end).
    std::array<int, 8> state{};  // 0 unseen, 1 on the walk, 2 done
    std::function<bool(char)> acyclic = [&](char c) {
        if (m_depLetters.find(c) == std::string::npos || state[c - 'A'] == 2)
            return true;
        if (state[c - 'A'] == 1)
            return false;
        state[c - 'A'] = 1;
        for (char d : LettersIn(RowOf(c)->m_relation)) {
            if (!acyclic(d))
                return false;
        }
        state[c - 'A'] = 2;
        return true;
    };
    for (char c : m_depLetters) {
        if (!acyclic(c))
            return kCycle;
    }

    // Substitution until no dependency letter is left.
    auto substitute = [this](std::wstring text) {
        for (bool changed = true; changed && text.size() <= kMaxWorkingText;) {
            changed = false;
            for (char c : m_depLetters) {
                if (text.find(static_cast<wchar_t>(c)) == std::wstring::npos)
                    continue;
                text = Substituted(text, c, RowOf(c)->m_relation);
                changed = true;
            }
        }
        return text;
    };
    const size_t equal = m_strFormula.find(kEqual);
    m_working = substitute(L"(" + m_strFormula.substr(0, equal) + L")\uFF0D(" +
                           m_strFormula.substr(equal + 1) + L")");
    if (m_working.size() > kMaxWorkingText)
        return kBadFormula;
    try {
        if (!ParseTermForm(m_working, m_terms))
            return kBadFormula;
        if (IsZeroPoly(m_terms.den))
            return kZeroDivisor;
        Simplify(m_terms);
        for (char c : m_depLetters) {
            TermForm& dep = m_deps[c - 'A'];
            const std::wstring relation = substitute(RowOf(c)->m_relation);
            if (relation.size() > kMaxWorkingText || !ParseTermForm(relation, dep))
                return BadRelationNotice(c);
            if (IsZeroPoly(dep.den))
                return kZeroDivisor;
        }
    } catch (int) {
        return kBadFormula;
    }
    m_tree = YLSFormulaTree::Build(m_strFormula);
    if (!m_tree)
        return kBadFormula;
    for (char c : m_depLetters) {
        const std::wstring& relation = RowOf(c)->m_relation;
        if (relation.find(L'\uFF0D') == std::wstring::npos)
            m_relationTrees[c - 'A'] = YLSFormulaTree::Build(relation);
    }

    // The solving letter. One that stands alone in each of its terms comes first: its value
    // is the others' divided by a constant, while one multiplied by other letters comes from a
    // division by drawn values, which is whole only for rare values (A×B×C＝D solved for A
    // walks D for the multiples of B×C).
    std::array<int, 8> weight{};
    std::array<bool, 8> repeated{};
    std::array<bool, 8> alone;
    alone.fill(true);
    for (const auto& [key, c] : m_terms.num) {
        std::array<int, 8> n{};
        for (char ch : key) {
            if (ch >= 'A' && ch <= 'H')
                ++n[ch - 'A'];
        }
        for (int i = 0; i < 8; ++i) {
            weight[i] += n[i] > 0 ? 1 : 0;
            repeated[i] = repeated[i] || n[i] > 1;
            alone[i] = alone[i] && (n[i] == 0 || key.size() == 1);
        }
    }
    int64_t best = 0;
    bool bestAlone = false;
    for (int i = 0; i < 8; ++i) {
        if (repeated[i] || weight[i] < 1 || weight[i] > 7)
            continue;
        const FormulaCoreRow* row = RowOf(static_cast<wchar_t>('A' + i));
        if (!row || row->m_nKind != FormulaCoreRow::kRange)
            continue;
        const int64_t score = RangeSize(row->m_range) - weight[i] + 9;
        if (m_solving == kNoLetter || (alone[i] && !bestAlone) ||
            (alone[i] == bestAlone && score > best)) {
            m_solving = static_cast<wchar_t>('A' + i);
            best = score;
            bestAlone = alone[i];
        }
    }

    // Letters that are never 0: the common factor's, and those of the solving letter's
    // multiplier when it is a single term (a multiplier 0 leaves the letter undetermined).
    m_nonZero = m_terms.common;
    if (m_solving != kNoLetter) {
        try {
            m_solveP = m_solveQ = Poly{{" ", FengShu(0, 0, 1)}};
            for (const auto& [key, c] : m_terms.num) {
                const size_t at = key.find(static_cast<char>(m_solving));
                if (at == std::string::npos)
                    AddTerm(m_solveQ, key, c);
                else
                    AddTerm(m_solveP, std::string(key).erase(at, 1), c);
            }
        } catch (int) {
            return kBadFormula;
        }
        if (m_solveP.size() == 1)
            m_nonZero += LettersOf(m_solveP);
    }

    // The search order: the numerator's letters, then the other letters with ranges; each
    // group widest integer span first (the first named on ties).
    auto chain = [this](const std::string& from) {
        std::string out;
        for (char c : from) {
            if (c != static_cast<char>(m_solving) && m_depLetters.find(c) == std::string::npos &&
                m_freeOrder.find(c) == std::string::npos && out.find(c) == std::string::npos)
                out += c;
        }
        std::stable_sort(out.begin(), out.end(), [this](char a, char b) {
            const ZSRange ra = RowOf(a)->m_range.GetIntRange();
            const ZSRange rb = RowOf(b)->m_range.GetIntRange();
            return ra.m_to - ra.m_from > rb.m_to - rb.m_from;
        });
        m_freeOrder += out;
    };
    try {
        chain(LettersOf(m_terms.num));
        chain(letters);
    } catch (int) {
        return kBadFormula;  // a row's range that does not hold
    }
    if (m_solving != kNoLetter) {
        const YLSRange& range = RowOf(m_solving)->m_range;
        if (range.Kind() == YLS::kInteger && range.m_ZS.m_to >= range.m_ZS.m_from &&
            range.m_ZS.m_to - range.m_ZS.m_from < kMaxKeptBits) {
            m_keptFrom = range.m_ZS.m_from;
            const auto lines = static_cast<size_t>((range.m_ZS.m_to - range.m_ZS.m_from) / 256 + 1);
            m_bits = std::vector<BitLine>(lines);
        }
    }
    PrepareSpans();
    m_runNumber = s_runs.fetch_add(1) + 1;
    m_prepared = true;
    return std::wstring();
}

bool FormulaRunData::Done() {
    return m_Loop.IsOver();
}

ZSRange::WalkStop FormulaRunData::WalkStop() {
    return {[](void* run) { return static_cast<FormulaRunData*>(run)->Done(); }, this};
}

void FormulaRunData::PrepareSpans() {
    // The passes take every value to be non-negative: a range that reaches below 0 turns them
    // off (its letters walk their whole ranges).
    try {
        for (char c : m_freeOrder + std::string(1, static_cast<char>(m_solving))) {
            const FormulaCoreRow* row = RowOf(c);
            if (!row)
                continue;
            m_firstSpans[c - 'A'] = Span::Of(row->m_range);
            if (m_firstSpans[c - 'A'].lo < 0)
                m_narrowing = false;
        }
    } catch (int) {
        m_spansThrew = true;
        return;
    }
    if (!m_narrowing)
        return;
    for (char c : m_nonZero)
        m_firstSpans[c - 'A'] = m_firstSpans[c - 'A'].NonZero();
    if (m_solving != kNoLetter && RowOf(m_solving)->m_range.Kind() == YLS::kInteger) {
        m_tracksEnds = true;
        m_solvedSpan = m_firstSpans[m_solving - 'A'];
        m_ends.lo.store(m_solvedSpan.lo);
        m_ends.hi.store(m_solvedSpan.hi);
    }
}

std::atomic<uint64_t>* FormulaRunData::ValueWord(int64_t value, uint64_t& taken) {
    const int64_t at = value - m_keptFrom;
    if (at < 0 || at / 256 >= static_cast<int64_t>(m_bits.size()))
        return nullptr;
    taken = uint64_t{1} << (2 * (at % 32));
    return &m_bits[static_cast<size_t>(at / 256)].word[(at / 32) % 8];
}

bool FormulaRunData::IsKept(int64_t value) {
    if (m_bits.empty())
        return m_kept.count(value) != 0;
    uint64_t taken = 0;
    const auto* word = ValueWord(value, taken);
    return word && (word->load() & (taken << 1));
}

void FormulaRunData::CutEnds() {
    // Each end moves one kept value at a time. With bits, a worker that keeps a value just
    // past an end while another moves the end there is not lost: the keeper reads the end
    // after its bit is set, the mover reads the bit after the end moved (both sequentially
    // consistent), so one of them sees the other's step and moves on.
    for (;;) {
        int64_t lo = m_ends.lo.load();
        if (lo > m_ends.hi.load() || !IsKept(lo))
            break;
        if (m_ends.lo.compare_exchange_strong(lo, lo + 1))
            m_ends.version.fetch_add(1);
    }
    for (;;) {
        int64_t hi = m_ends.hi.load();
        if (m_ends.lo.load() > hi || !IsKept(hi))
            break;
        if (m_ends.hi.compare_exchange_strong(hi, hi - 1))
            m_ends.version.fetch_add(1);
    }
}

Span FormulaRunData::UnusedEnds(unsigned& version) const {
    version = m_ends.version.load();  // first: the ends read below are at least as new
    Span span = m_solvedSpan;
    span.lo = m_ends.lo.load();
    span.hi = m_ends.hi.load();
    return span;
}

bool FormulaRunData::TakeValue(const YLSRange& range, const FengShu& xv, YLS& fitted, Held& held,
                               Collided& collided, ZSRange::StopCountdown& countdown) {
    if (!m_bits.empty()) {
        // An integer range with bits (CanFit said xv is a whole value in it, in lowest terms
        // as the division leaves it): no text and no lock.
        const int64_t value = xv.m_ZhengShu;
        uint64_t taken = 0;
        auto* word = ValueWord(value, taken);
        if (!word)
            return false;
        uint64_t bits = word->load(std::memory_order_acquire);
        do {
            if (bits & (taken << 1))
                return false;  // kept
            if (bits & taken) {
                collided.values.insert(value);  // held by another worker
                return false;
            }
        } while (!word->compare_exchange_weak(bits, bits | taken, std::memory_order_acq_rel,
                                              std::memory_order_acquire));
        fitted = YLS();
        fitted.ZS = xv.m_ZhengShu;
        fitted.WO = YLS::kInteger;
        held.word = word;
        held.taken = taken;
        return true;
    }
    std::lock_guard<std::shared_mutex> lock(m_usedLock);
    if (!range.FitValue(xv, fitted, m_used, countdown)) {
        // Perhaps only because another worker holds the text: remember what they hold.
        if (!countdown.Stopped())
            collided.texts.insert(m_taken.begin(), m_taken.end());
        return false;
    }
    held.text = fitted.GetText();
    m_taken.insert(held.text);
    return true;
}

void FormulaRunData::Settle(const YLS& fitted, Held& held, bool keep) {
    if (held.word) {
        if (keep)
            held.word->fetch_xor(held.taken | (held.taken << 1));  // taken off, kept on
        else
            held.word->fetch_and(~held.taken);
        Released();
        if (keep && m_tracksEnds)
            CutEnds();
        return;
    }
    std::lock_guard<std::shared_mutex> lock(m_usedLock);
    m_taken.erase(held.text);
    if (!keep)
        m_used.erase(held.text);
    else if (fitted.WO == YLS::kInteger) {
        m_kept.insert(fitted.ZS);
        if (m_tracksEnds)
            CutEnds();
    }
    Released();
}

void FormulaRunData::Released() {
    // A waiter counts itself before it reads the bits or the texts; this reads the count after
    // the release (both sequentially consistent): so either it counts, or the waiter sees the
    // release.
    if (m_releases.waiting.load() > 0)
        m_releases.count.fetch_add(1);
}

bool FormulaRunData::AnyGivenBack(const Collided& collided) {
    m_releases.waiting.fetch_add(1);
    const bool any = [&] {
        for (;;) {
            const unsigned seen = m_releases.count.load();
            bool waiting = false;
            for (int64_t value : collided.values) {
                uint64_t taken = 0;
                const auto* word = ValueWord(value, taken);  // not null: the value had its bits
                const uint64_t bits = word ? word->load() : 0;
                if (bits & taken)
                    waiting = true;
                else if (word && !(bits & (taken << 1)))
                    return true;
            }
            if (!collided.texts.empty()) {
                std::shared_lock<std::shared_mutex> lock(m_usedLock);
                for (const std::wstring& text : collided.texts) {
                    if (m_taken.count(text))
                        waiting = true;
                    else if (!m_used.count(text))
                        return true;
                }
            }
            if (!waiting)
                return false;
            // Looks again only once a value was kept or given back: the lock and the bits are
            // left alone while the holders make their problems.
            while (m_releases.count.load() == seen) {
                if (Done())
                    return false;
                std::this_thread::yield();
            }
        }
    }();
    m_releases.waiting.fetch_sub(1);
    return any;
}

std::atomic<unsigned> FormulaRunData::s_runs{0};

namespace {

// A worker's copies of a run's trees, made at its first search of the run and used by every
// later one (a search's passes set every value and span they read), and the room for the
// letters' values (a path sets each value before it reads it).
struct WorkerTrees {
    unsigned run = 0;  // the run's number (FormulaRunData::m_runNumber), 0 for none
    std::unique_ptr<YLSFormulaTree> tree;
    std::array<std::unique_ptr<YLSFormulaTree>, 8> relations;
    LetterValues values;
    ShownValues shown;
};
thread_local WorkerTrees t_trees;

}  // namespace

// One step's search: the worker's trees, the letters' spans, the drawn values and the walks.
struct FormulaRunData::Search {
    explicit Search(FormulaRunData& r) : run(r) {
        if (t_trees.run != r.m_runNumber) {
            t_trees.run = 0;
            t_trees.tree = r.m_tree->Clone();
            for (size_t i = 0; i < t_trees.relations.size(); ++i)
                t_trees.relations[i] =
                    r.m_relationTrees[i] ? r.m_relationTrees[i]->Clone() : nullptr;
            t_trees.run = r.m_runNumber;
        }
        tree = t_trees.tree.get();
    }

    FormulaRunData& run;
    YLSFormulaTree* tree;
    SpanContext spans;
    unsigned assigned = 0;  // bit (letter − 'A') for each letter on the path
    bool narrowing = true;  // whether the range passes run
    LetterValues& values = t_trees.values;
    ShownValues& shown = t_trees.shown;
    // The value each walked letter has on the path (its walk's own), copied into shown only
    // at a path's end.
    std::array<const YLS*, 8> walked{};
    bool tracksUsed = false;  // the solving letter's span leaves out its used values
    Span solvedUnused;        // its span after that
    unsigned endsVersion = 0;
    bool restart = false;  // the search was left for a fresh one
    Collided collided;     // what other workers held when a value was refused

    // The letters' first spans (the run's, FormulaRunData::PrepareSpans; the solving
    // letter's without its kept ends) narrowed over the tree, and the trees of the relations;
    // false when no value can satisfy the formula. The passes take every value to be
    // non-negative: a relation with a － (whose steps may go below 0 while its value does not)
    // passes nothing.
    bool Begin() {
        if (run.m_spansThrew)
            return false;
        for (char c : run.m_depLetters)
            spans.relations[c - 'A'] = t_trees.relations[c - 'A'].get();
        spans.spans = run.m_firstSpans;
        narrowing = run.m_narrowing;
        if (!narrowing)
            return true;
        try {
            if (run.m_tracksEnds) {
                solvedUnused = spans.spans[run.m_solving - 'A'] = run.UnusedEnds(endsVersion);
                tracksUsed = true;
            }
            return tree->NarrowSpans(spans);
        } catch (int) {
            return false;
        }
    }

    // Whether other workers have since used values that cut the solving letter's span: the
    // search then starts afresh from narrower spans (a search that began before a product's
    // 0 was used would otherwise walk factors 0 to the end of their ranges).
    bool Stale() {
        if (restart)
            return true;
        if (!tracksUsed || run.m_ends.version.load(std::memory_order_relaxed) == endsVersion)
            return false;
        restart = !(run.UnusedEnds(endsVersion) == solvedUnused);
        return restart;
    }

    // The spans once the letter at index i has its value; false when they cannot hold.
    bool Narrow(int i, const Span& before) {
        if (!narrowing)
            return true;
        spans.spans[i] = Span::Intersect(before, Span::Of(values[i]));
        return !spans.spans[i].Empty() && tree->NarrowSpans(spans);
    }

    bool Walk(size_t level) {
        if (level == run.m_freeOrder.size())
            return EndOfPath();
        const char letter = run.m_freeOrder[level];
        const int i = letter - 'A';
        const Span now = spans.spans[i];
        YLSRange range;
        YLS value;
        // The walk asks the run while it steps over values the range's filters or flags refuse
        // (seconds of them between two values through a filter that admits few).
        ZSRange::StopCountdown countdown(run.WalkStop());
        try {  // the row's range cut to the letter's span; empty ends the branch
            const YLSRange& row = run.RowOf(letter)->m_range;
            range =
                narrowing
                    ? row.NarrowToIntRange(ZSRange(now.lo, std::min<int64_t>(now.hi, INT32_MAX)))
                    : row;
            range.IsValid();
            if (!range.Rand(value, countdown))
                return false;
        } catch (int) {
            return false;
        }
        const bool common = run.m_terms.common.find(letter) != std::string::npos;
        const std::array<Span, 8> saved = spans.spans;
        for (;;) {
            if (run.Done() || Stale())
                return false;
            if (!(common && value.IsZero())) {
                bool found = false;
                try {
                    walked[i] = &value;
                    values[i] = value.ToFengShu();
                    assigned |= 1u << i;
                    found =
                        Narrow(i, now) &&
                        tree->EvaluatePartial(values, assigned) != YLSFormulaTree::Partial::kFail &&
                        Walk(level + 1);
                } catch (int) {
                    found = false;  // a number-kind error ends this branch
                }
                assigned &= ~(1u << i);
                spans.spans = saved;
                if (found)
                    return true;
            }
            try {
                if (!NextValue(range, value, countdown))
                    return false;
            } catch (int) {
                return false;
            }
        }
    }

    // The checks at the end of a path; throws the number kinds' integers.
    bool EndOfPath() {
        for (char c : run.m_freeOrder)
            shown[c - 'A'] = *walked[c - 'A'];
        const wchar_t x = run.m_solving;
        if (x == kNoLetter) {
            if (!IsZero(EvalPoly(run.m_terms.num, values)))
                return false;
            return Accept();
        }
        const FengShu pv = EvalPoly(run.m_solveP, values);
        if (IsZero(pv))
            return false;
        const FengShu xv = FengShu(0, 0, 1).Sub(EvalPoly(run.m_solveQ, values)).Div(pv);
        if (xv.IsNegative())
            return false;
        if (run.m_terms.common.find(static_cast<char>(x)) != std::string::npos && IsZero(xv))
            return false;
        const YLSRange& range = run.RowOf(x)->m_range;
        // A fraction range tries the forms of xv one after another: they ask the run too.
        ZSRange::StopCountdown countdown(run.WalkStop());
        if (!range.CanFit(xv, countdown))
            return false;
        YLS fitted;
        Held held;
        if (!run.TakeValue(range, xv, fitted, held, collided, countdown))
            return false;
        // The value is taken: the problem is made without holding up the others.
        bool accepted = false;
        try {
            values[x - 'A'] = fitted.ToFengShu();
            shown[x - 'A'] = fitted;
            accepted = Accept();
        } catch (int) {
            accepted = false;
        }
        run.Settle(fitted, held, accepted);
        return accepted;
    }

    // The dependent letters' values from the others: false for a zero denominator or a
    // negative value.
    bool ComputeDependencies() {
        for (char c : run.m_depLetters) {
            const TermForm& dep = run.m_deps[c - 'A'];
            const FengShu den = EvalPoly(dep.den, values);
            if (IsZero(den))
                return false;
            const FengShu v = EvalPoly(dep.num, values).Div(den);
            if (v.IsNegative())
                return false;
            values[c - 'A'] = v;
            shown[c - 'A'] = YLSFormulaTree::Shown(v);
        }
        return true;
    }

    bool Accept() {
        if (!ComputeDependencies())
            return false;
        if (IsZero(EvalPoly(run.m_terms.den, values)))
            return false;
        if (!tree->Evaluate(values))  // the formula as typed: every step non-negative, sides equal
            return false;
        if (run.m_RHData.finished.load() != 0 || run.m_RHData.stopped.load() != 0)
            return false;
        // The result options first, on a copy: the duplicate test sees the final answer text.
        ShownValues final = shown;
        for (YLS& value : final)
            value.ApplyYouHua(run.m_YouHua);
        const std::unique_ptr<YLSFormulaTree> shaped = tree->Shaped(run.m_YouHua, final);
        const std::wstring answer = shaped->Text(final, false);
        if (!run.m_SaveData.InsertKey(answer))
            return false;
        run.m_SaveData.AddProblem(shaped->Key(final), shaped->Text(final, true), answer);
        return true;
    }
};

bool FormulaRunData::GenerateStep() {
    if (!m_prepared || m_RHData.finished.load() != 0 || m_RHData.stopped.load() != 0)
        return false;
    for (;;) {
        Search search(*this);
        if (!search.Begin())
            return false;
        if (search.Walk(0))
            return true;
        if (Done())
            return false;
        // A text another worker held and gave back opens a path the search found taken.
        if (!search.restart && (search.collided.Empty() || !AnyGivenBack(search.collided)))
            return false;
    }
}
