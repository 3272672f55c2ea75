#pragma once
// UnitRowSearch: one worker's copy of a conversion row with its search context: the run's
// problem store and rule head, the simplification switches, the row key and the attempt's
// start. TryRow runs one attempt: a depth-first search that chooses the units of every term
// (LL, LR when LP is set, RL, RR when RP is set), then values for the known terms, computes the
// asked term (the last one on the right) and splits it over its units; each new problem is
// filed in the store. Choices and values that lead nowhere are remembered by their paths
// (SearchPath) under the row key, so later attempts skip them: in the worker's own set of
// used-up paths (UsedUp), which the searches of one worker share and no other worker
// touches, so the search takes no lock on its way down (a subtree another worker used up is
// walked again, and files nothing new).
//
// All sizes are compared in amounts of the smallest chosen unit: before the value phase every
// used series' rates are divided by the smallest chosen rate, afterwards restored. A search
// divides each rate by each smallest rate once (equal rates alike) and keeps the quotient and
// each unit's scaled range (or that they leave the number kinds' limits) for later choices; a
// choice whose amounts leave those limits already is left with its whole subtree. In whole
// numbers (WholeAmounts) a unit about to walk is told the classes of values that can still
// close the equation, and every value taken passes the range step (CheckRanges).
//
// TryRow is true when a problem was filed or the attempt used up its time (more than kRowTime
// by the steady clock); false when the row has nothing new left or the run is over (limit reached,
// stopped or done, or the run's worker loop says it is over, as it does once the engine's
// master finished a run that made nothing new for its idle limit; the done flag is then
// set). The units' value walks ask the same flags while they step over values their ranges'
// filters or the targets refuse (UnitSearch::WalkStop), so a walk through a filter that admits
// few values of a wide range ends with the run too. Integers thrown by the number kinds pass
// on.
//
// A problem's duplicate key is its final answer text, taken after the simplification and the
// random "PX" exchange, so the same problem is never filed twice; the search's own state is
// never touched by them (they work on a copy).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "numkinds/YouHuaSt.h"
#include "numkinds/ZSRange.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"
#include "rulerows/unitrows/UnitSearch.h"
#include "rules/brennic/core/WholeAmounts.h"

class RHData;
class SaveData;
class WorkerLoop;

// The place of a node of a row's search: the row, then for each term chosen so far the places
// of its units, then for each term valued so far its units' values, as whole numbers (a value
// that is not whole stands as its text). The parts follow the search's fixed order of levels,
// so two paths are equal exactly when they name the same units and values.
class SearchPath {
public:
    explicit SearchPath(int32_t row) { Push(row); }
    void Push(int32_t part) {
        if (m_size < m_parts.size())
            m_parts[m_size] = part;
        ++m_size;  // a path longer than the parts held is never stored (Storable)
        m_hash = (m_hash ^ static_cast<uint32_t>(part)) * 0x9E3779B97F4A7C15ull + m_size;
    }
    // A value that is not whole: a mark in the parts, its text after the texts before it.
    void PushText(const std::wstring& text);
    bool Storable() const { return m_size <= m_parts.size(); }
    size_t Hash() const;
    bool operator==(const SearchPath& other) const {
        return m_size == other.m_size &&
               std::equal(m_parts.begin(), m_parts.begin() + std::min<size_t>(m_size, kMaxParts),
                          other.m_parts.begin()) &&
               m_text == other.m_text;
    }

private:
    static constexpr size_t kMaxParts = 16;  // a row, four terms' units, three terms' values
    std::array<int32_t, kMaxParts> m_parts{};
    uint8_t m_size = 0;
    uint64_t m_hash = 0;  // of the parts, made as they come
    std::wstring m_text;
};

// The paths one worker's searches found used up; at most kMaxKeys are kept (a path not kept
// is walked again). Not thread-safe: one worker's.
class UsedUp {
public:
    static constexpr size_t kMaxKeys = 100000;
    bool Has(const SearchPath& path) const { return m_paths.count(path) != 0; }
    void Add(const SearchPath& path) {
        if (m_paths.size() < kMaxKeys && path.Storable())
            m_paths.insert(path);
    }
    // The number that stands for a row key in the paths.
    int32_t RowId(const std::wstring& rowKey);

private:
    struct Hasher {
        size_t operator()(const SearchPath& path) const { return path.Hash(); }
    };
    std::unordered_set<SearchPath, Hasher> m_paths;
    std::unordered_map<std::wstring, int32_t> m_rows;
};

class UnitRowSearch final : public UnitSearch {
public:
    // The time one attempt may take.
    static constexpr std::chrono::seconds kRowTime{2};

    // loop: the run's worker loop, polled with the head's flags (null: the flags only); usedUp:
    // the worker's used-up paths (null: a set of this search's own).
    UnitRowSearch(const UnitConvCoreRow& row, SaveData* store, RHData* head, const YouHuaSt& youHua,
                  WorkerLoop* loop = nullptr, std::shared_ptr<UsedUp> usedUp = nullptr);

    // One attempt under the row key (see above).
    bool TryRow(const std::wstring& rowKey);

    // UnitSearch: the depth counter, the range step and the filing of a filled asked term.
    void increace() override { m_row.increace(); }
    void decreace() override { m_row.decreace(); }
    // The range step, except in the split of the asked term's amount over its units: there the
    // split itself takes only the values that close the equation exactly (a range step would
    // refuse no value that it takes), so only the standing checks apply.
    bool AcceptValue() override;
    bool EmitProblem() override;
    // The run is over (the standing checks said so): the value walks end.
    bool Ended() const override { return m_ended; }
    // The value walks ask the standing checks' flags (RunOver) while they step over values:
    // only flags, no clock, so an attempt's own time is left to the checks between values.
    ZSRange::WalkStop WalkStop() override;
    // The classes of values that can still close the equation for the unit about to walk
    // (wholeamounts::WalkClasses; only the value that closes it when no other unit is free),
    // kNone when there are none, kAny when a used unit's value, range or rate is not whole or
    // the classes are too many to list.
    Step ValueStep(const OneUnit& unit, ValueClasses& classes) override;

    // The range step: every free unit must still have a whole value that can close the
    // equation (wholeamounts::AmountsMeet), both sides' ranges must meet, their shared range
    // narrows to the sums both sides can reach with whole values (a left side of two terms above
    // 0), and every term is narrowed to what it can still take.
    bool CheckRanges();
    // The second right-hand term from the left total and the first right-hand term.
    bool CalcDataRR();
    // Contain of the asked term's amount, as a split (see AcceptValue).
    bool Split(GroupUnit& asked, const YLS& amount);

    const UnitConvCoreRow& Row() const { return m_row; }

private:
    // The equation as LL ± LR − RL ∓ RR = 0: each term's units with the term's sign (a unit's
    // coefficient is its rate times that sign); a term the row does not use is marked so.
    struct SignedTerm {
        const GroupUnit* g;
        int sign;
        bool used;
    };
    std::array<SignedTerm, 4> SignedTerms() const;
    // The units of the used terms with their signs, the walking one noted apart.
    wholeamounts::FreeSet UsedUnits(const OneUnit* walking) const;

    enum class Check { kGo, kEndTrue, kEndFalse };
    Check StandingChecks();
    // The checks' flags: the limit produced, the run stopped or finished, or the worker loop
    // over. Then the run is finished and the search has ended.
    bool RunOver();
    // The smallest chosen rate below 1 (the first of equal ones, in the order of the terms):
    // its term (-1: none, the scale is 1), place in the series and place in the choice.
    struct Scale {
        int term = -1;
        size_t pos = 0, at = 0;
    };
    // The scale once a term's choice joins the terms before it, whose scale is `before`.
    Scale WithTerm(int term, const Scale& before);
    bool UnitLevel(int term, const SearchPath& parent, const Scale& before);
    bool ValuePhase(const SearchPath& unitPath, const Scale& scale);
    bool ValuesLL(const SearchPath& unitPath);
    bool ValuesLR(const SearchPath& valuePath);
    bool ValuesRL(const SearchPath& valuePath);
    // The path of a term's values under the parent's.
    static SearchPath ValuePath(const SearchPath& parent, const GroupUnit& g);
    GroupUnit& Term(int term);
    // A term's chosen units are kept by their places when its choice changes (Park), and a
    // choice takes its units up again (Fill) instead of copying them anew, where every unit
    // walks whole values (a walk of another kind changes the unit's range).
    void Park(int term);
    void Fill(int term);
    std::vector<OneUnit>* Parked(int term, int32_t choice);
    static constexpr size_t kMaxParked = 64;  // kept choices of a term
    bool Used(int term) const;

    // A unit's rate divided by a smallest rate, with its scaled range; usable false when the
    // division or the scaled range leaves the number kinds' limits.
    struct ScaledRate {
        YLS rate;
        int64_t from = 0, to = 0;
        bool usable = false;
    };
    // The unit at place pos of a term scaled by the rate of the unit at place scalePos of
    // scaleTerm (scaleTerm -1: by 1).
    const ScaledRate& Scaled(int term, size_t pos, int scaleTerm, size_t scalePos);
    // The order of every unit's rate among the rates of all four terms (equal rates equal),
    // and whether it is below 1; made once.
    void RankRates();
    // Whether every chosen unit of the used terms up to `last` keeps its amounts within the
    // number kinds' limits at `scale`, the smallest rate of those terms (before: of the terms
    // before `last`, whose units were checked at it): a later term's choice can only lower the
    // scale and raise the amounts, so a choice refused here is refused with every choice after
    // it, and its subtree is left at once.
    bool ChoicesUsable(int last, const Scale& before, const Scale& scale);

    UnitConvCoreRow m_row;
    SaveData* m_pStore;
    RHData* m_pHead;
    WorkerLoop* m_pLoop;
    std::shared_ptr<UsedUp> m_usedUp;
    YouHuaSt m_YouHua;
    std::chrono::steady_clock::time_point m_start;  // of the row's search (TryRow)
    bool m_ended = false;
    bool m_splitting = false;  // the asked term's amount is being split over its units
    UnitConvCoreRow m_out;     // EmitProblem's copy of the chosen units and values
    YLS m_value;               // ValuesLR's sum of the second left-hand term
    // Each term's parked choices: the choice's part of a path and its units.
    std::vector<std::pair<int32_t, std::vector<OneUnit>>> m_parked[4];
    // Scaled rates and quotients, made on first use: a term's units by place and scale (0: no
    // scale, else 1 + the scale's rank), and quotients by the rank of the rate and the scale;
    // an entry's place in its list, -1 until made.
    struct Quotient {
        YLS rate;
        bool usable = false;
    };
    size_t m_scales = 1;
    std::vector<int32_t> m_scaledAt[4];
    std::vector<int32_t> m_quotientAt;
    std::deque<ScaledRate> m_scaledList;
    std::vector<Quotient> m_quotientList;
    std::vector<int> m_rank[4];
    std::vector<bool> m_belowOne[4];
    bool m_ranked = false;
    int m_scaleTerm = -2;  // the scale the row's common scale was last taken from
    size_t m_scalePos = 0;
};
