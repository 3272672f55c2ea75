#pragma once
// ZZSYuRunData: one run of the remainder rule's engine: a working copy of the settings
// (ZZSYuCore) with the selected row's ranges narrowed for the run, and the problem store bound
// to the copy's rule head (wanted, produced, limit, stopped, finished).
//
// Narrowing (once per load; D dividend, S divisor, Q quotient, M remainder of the last
// selected row): D ∩= S × Q + M, then S ∩= [M.from + 1, S.to], then M ∩= [0, S.to - 1]; each
// keeps its digit filter. A range left empty, or no selected row, leaves nothing to generate.
//
// One step walks the dividends from a random one and, for a dividend not yet exhausted, the
// divisors from a random one; each pair (d, s) is tried once per run: q = d / s and r = d % s
// must lie in Q and M and pass their filters, and then the pair becomes a problem (Emit). A
// dividend whose divisors are all tried is marked exhausted. The tried pairs and exhausted
// dividends share the run's tried set, which holds at most SaveData::kMaxTried keys, each a
// 64-bit number (d << 32 | s for a pair, d << 32 for a dividend: a divisor is never 0), so a
// full set stays near 40 MB: past that cap pairs are evaluated again, and the set of the pairs
// handed to Emit past the cap keeps each pair from becoming a problem twice in a run (a pair the
// tried set holds is taken once).
//
// Texts by problem type (÷ U+00F7, ＝ U+FF1D, …… two U+2026):
// - TX 1, TXE 1: the long division with digits to fill in (ShuShiTianShuData with the
//   remainder; blanks kept while exactly one filling remains, then 4/6 ... by the level); a
//   quotient of 0 makes no problem.
// - TX 0, TXE 1: "d÷s＝q……r" with digits to fill in, blanks kept while exactly one filling
//   remains (CountSolutions), then the share of the level (a = 4).
// - any other: "d÷s＝(fill)……(fill)" with the fill text; the answer "d÷s＝q……r".
// The key pieces are "d÷;÷s;＝q;……r;". A question already stored is not stored again (the
// plain question names its pair, which is handed over once, so only those with blanks are
// looked up).
//
// The run's worker loop (m_Loop, WorkerLoop.h) is bound to the copy's rule head; the walk
// polls it before every pair, and the dividend and divisor walks ask it while they step over
// values their filters reject, so a run ends within one pair of a stop, of another worker's
// end, or of the idle limit (nothing new for 10 s unless set; the engine's master watches it),
// however long its ranges.
//
// Thread-safety: the workers of a run call GenerateStep at the same time; the settings are
// read-only then, each step walks its own copies of the ranges, the store, the tried set and
// the emitted set take their locks and the counters are atomics. Prepare runs while no worker runs.
#include <cstdint>
#include <string>

#include "rulecommon/engine/ShardedSet.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rulerows/intcore/TianShu.h"
#include "rules/pravik/core/ZZSYuCore.h"

class ZZSYuRunData : public ZZSYuCore {
public:
    ZZSYuRunData();
    ZZSYuRunData(const ZZSYuRunData&) = delete;
    ZZSYuRunData& operator=(const ZZSYuRunData&) = delete;

    // Why settings loaded from a rule text cannot be run; "" when they can: the problem count
    // 0 to RHData::kMaxWanted, a known problem type, and a selected row (when there is one)
    // with ranges from 0 and a divisor from 1.
    static std::string CheckRunnable(const ZZSYuCore& core);

    // Makes the loaded settings this run's: counters, store, tried and emitted sets and worker
    // loop reset, the selected row's ranges narrowed.
    void Prepare(const ZZSYuCore& loaded);

    // One generation step (see above): true when a problem was built and offered to the
    // store; false when nothing is left, or the run is over (m_Loop.IsOver).
    bool GenerateStep();

    // The solutions of a one-line fill-in division (blanks in its four numbers: dividend,
    // divisor, quotient, remainder), counted up to 2; a stop counts as 2.
    int CountSolutions(std::vector<TianShuNum>& nums);

    // The tried set's key of a pair, or of a dividend (s = 0).
    static uint64_t TriedKey(int d, int s) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(d)) << 32) | static_cast<uint32_t>(s);
    }
    // Whether the key is to be tried now: false when the tried set holds it; otherwise true,
    // and the key is kept while the set has room.
    bool TakeTried(uint64_t key);
    bool IsTried(uint64_t key) const;

    // Whether a range was left to generate from after the narrowing.
    bool HasRanges() const { return m_hasRanges; }
    const ZSRange& Dividends() const { return m_D; }
    const ZSRange& Divisors() const { return m_S; }
    const ZSRange& Remainders() const { return m_M; }

    SaveData m_SaveData;
    WorkerLoop m_Loop{m_RHData};

private:
    // Stopped or finished (m_Loop.IsOver; the engine's master finishes a run idle too long): no
    // new pair is taken from the walk.
    bool Done();
    // What the dividend and divisor walks ask while they step over values their filters
    // reject: Done.
    ZSRange::WalkStop WalkStop();
    // Stopped: a pair already taken is dropped too.
    bool Stopped() const;
    using TriedSet = ShardedSet<uint64_t>;

    // The pair becomes a problem unless it was handed over before in this run; `held`: the
    // tried set took it in as new just now.
    bool Offer(int d, int s, int q, int r, bool held);
    bool Emit(int d, int s, int q, int r);

    bool m_hasRanges = false;
    ZSRange m_D, m_S, m_Q, m_M;

    TriedSet m_tried{SaveData::kMaxTried};  // TriedKey of the pairs and dividends tried
    TriedSet m_emitted;  // TriedKey of every pair handed to Emit that the tried set does not hold
};
