#pragma once
// FormulaRunData: one run of the formula rule's engine: a working copy of the settings
// (FormulaCore), the prepared equation and the problem store bound to the copy's rule head.
//
// Preparing (Prepare): the formula must pass CheckValid and every letter in it needs a row in
// use; every dependency relation must pass CheckRelationValid, name only letters with rows in
// use, and the dependencies must not form a cycle. The working text is
// "(" + left side + ")－(" + right side + ")" (so that a right side with a top-level ＋ or －
// keeps its sign); each dependency letter is replaced by "(" + its relation + ")" until none is
// left. The text is parsed into the term form (FormulaTerms.h); a denominator that is 0 for
// every value ("A÷(B－B)") is refused; then simplified. The solving letter is one that occurs
// at most once in every numerator term and in 1 to 7 terms (w, the count of terms): first
// among those that stand alone in each of their terms (a multiple of the letter alone), then
// the one with the largest (size of its range − w + 9), the first in letter order on ties;
// none when no letter qualifies.
//
// A step (GenerateStep) searches depth first over the letters with ranges: first the
// numerator's letters, then the others, each group widest integer span first. Every letter
// has a span (YLSFormulaTree::NarrowSpans), first its range's integer span; the spans are
// narrowed over the formula's tree (a dependent letter's through its relation's tree) before
// the first letter and after each value drawn, and a letter walks its range cut to its span
// from a random value. A span that empties, or a determined part of the formula that is
// negative, ends the branch; spans that are empty before the first letter end the step. A
// common-factor letter never takes 0, nor does a letter of the solving letter's multiplier
// when that is a single term, and an integer solving letter's span leaves out the used values
// at its ends: so once a product's 0 is used, its whole factors start from 1 and bound each
// other (FormulaSpan.h). At the end of a path: the dependent letters are computed
// (a zero denominator or a negative value ends the branch); the solving letter X is computed as
// X = −Q ÷ P from N = X·P + Q (P zero ends the branch) and must fit X's range with a value
// not yet used in this run (an integer's bit taken with one atomic step, or else the text
// taken under a lock by YLSRange::FitValue; the problem is then made without any lock, and
// the value is kept, or given back when refused);
// without a solving letter the numerator must be 0; the denominator must not be 0; the formula
// as typed must evaluate with every intermediate value non-negative and both sides equal. Then
// the result options shape a copy of the tree (YLSFormulaTree::Shaped) and its answer text
// must be new to the store. Any number-kind error ends the branch, so no
// false problem is ever made. A search whose solving letter's span other workers' problems
// have since cut (its used values at either end) starts afresh within the step, and so does
// a search that walked every path but found a value taken by another worker that was then
// given back (it waits until such values are kept or given back). A step that
// walks every path without a new problem reports false, which ends the run; so does a run
// that produced nothing for the idle limit (the run's worker loop, m_Loop, WorkerLoop.h, whose
// idle limit the engine's master watches; the search polls the loop on every value, and the
// letters' walks and the fitting of the solving value ask it too while they step over values
// their ranges' filters or flags refuse, ZSRange::WalkStop).
//
// Thread-safety: workers call GenerateStep at the same time; the prepared data is read-only
// then, each worker works on its own copies of the prepared trees (made at its first step of
// the run), the used values' bits are atomic, the used texts and the store take their locks.
// Prepare runs while no worker runs.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "numkinds/ZSRange.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rules/oskeld/core/FormulaCore.h"
#include "rules/oskeld/core/FormulaSpan.h"
#include "rules/oskeld/core/FormulaTerms.h"
#include "rules/oskeld/core/YLSFormulaTree.h"

class FormulaRunData : public FormulaCore {
public:
    static constexpr wchar_t kNoLetter = 32;

    FormulaRunData();
    FormulaRunData(const FormulaRunData&) = delete;
    FormulaRunData& operator=(const FormulaRunData&) = delete;

    // Makes the loaded settings this run's: counters, store, used texts and worker loop reset,
    // the equation prepared. "" when it can run; otherwise the notice that says why not (nothing
    // will be generated then).
    std::wstring Prepare(const FormulaCore& loaded);
    bool IsPrepared() const { return m_prepared; }

    // One step: true when a problem was offered to the store; false when every path is
    // walked, or the run is stopped, finished or idle too long.
    bool GenerateStep();

    void SetIdleLimit(std::chrono::milliseconds limit) { m_Loop.SetIdleLimit(limit); }

    wchar_t SolvingLetter() const { return m_solving; }
    const TermForm& Terms() const { return m_terms; }
    std::wstring WorkingText() const { return m_working; }

    // The store and the worker loop, which every worker writes (the count, the arrivals, the
    // idle clock), each begin a cache line, and so does what follows them, which the searches
    // only read: no write of theirs evicts the prepared data from the other workers' caches.
    alignas(64) SaveData m_SaveData;
    alignas(64) WorkerLoop m_Loop{m_RHData};

private:
    struct Search;
    // What a path that found the solving value held by another worker remembers: the value
    // (a range with bits) or the texts then held (one without).
    struct Collided {
        std::set<int64_t> values;
        std::set<std::wstring> texts;
        bool Empty() const { return values.empty() && texts.empty(); }
    };
    // A solving value a path has taken: its taken bit, or its text in m_used and m_taken.
    struct Held {
        std::atomic<uint64_t>* word = nullptr;  // with bits: the value's word and taken bit
        uint64_t taken = 0;
        std::wstring text;
    };

    bool Done();
    // What the letters' walks and the fitting of the solving value ask while they step over
    // values their ranges refuse: Done.
    ZSRange::WalkStop WalkStop();
    // Sets the first spans of every search (Prepare, once the letters are known).
    void PrepareSpans();

    // Takes the value xv (which the solving letter's range can fit) for a path: false when it
    // is kept, or held by another worker (remembered in collided), or the countdown's stop
    // ended the fitting. On success fitted is its form in the range's kind and held what
    // Settle gives back or keeps.
    bool TakeValue(const YLSRange& range, const FengShu& xv, YLS& fitted, Held& held,
                   Collided& collided, ZSRange::StopCountdown& countdown);
    // Keeps the taken value (the problem was made) or gives it back.
    void Settle(const YLS& fitted, Held& held, bool keep);
    // Counts a value kept or given back for the searches that wait (AnyGivenBack).
    void Released();

    // An integer solving letter never takes a value the run has kept: its first span (the
    // same for every search of the run, m_solvedSpan) loses the kept values at either end (so
    // once 0 is kept, a product that gives it is not 0, and none of its factors is). Read
    // without a lock; version: the count of changes of the ends the answer reflects (or an
    // earlier one).
    Span UnusedEnds(unsigned& version) const;
    // Moves the ends past kept values (lock-free with bits; m_usedLock held without).
    void CutEnds();
    // Whether an integer value is kept (m_usedLock held when the range has no bits).
    bool IsKept(int64_t value);
    // Whether one of the values or texts, held by other workers when a search found them
    // taken, was given back: waits while one is still held (the end of the run ends the wait).
    bool AnyGivenBack(const Collided& collided);

    static std::atomic<unsigned> s_runs;   // numbers the prepared runs of the process
    alignas(64) unsigned m_runNumber = 0;  // this run's number once prepared

    bool m_prepared = false;
    std::wstring m_working;          // the working text after substitution
    TermForm m_terms;                // the equation's term form, simplified
    std::array<TermForm, 8> m_deps;  // per dependency letter: its value over the free letters
    std::string m_depLetters;        // the dependency letters in use
    std::string m_freeOrder;         // the letters with ranges, in search order
    std::string m_nonZero;           // letters that are never 0
    wchar_t m_solving = kNoLetter;
    // The numerator as X·P + Q for the solving letter X.
    Poly m_solveP;
    Poly m_solveQ;
    // The formula's tree and the relations' trees (null for a relation with a －): each
    // search works on copies.
    std::unique_ptr<YLSFormulaTree> m_tree;
    std::array<std::unique_ptr<YLSFormulaTree>, 8> m_relationTrees;
    // Every search's first spans: the letters' ranges' integer spans (a letter never 0 cut
    // to NonZero), whether the range passes run (no range reaches below 0), and whether a
    // range's span threw (then no search can run).
    std::array<Span, 8> m_firstSpans{};
    bool m_narrowing = true;
    bool m_spansThrew = false;
    bool m_tracksEnds = false;  // an integer solving letter whose ends are cut (narrowing)
    Span m_solvedSpan;          // its first span

    // A path's solving value is taken, then the problem is made without any lock, and the
    // value is kept, or given back when the problem is refused. An integer solving letter
    // whose range is not too wide (kMaxKeptBits) has two bits per value in one word: taken
    // (held by a worker) and kept. One atomic step on the word claims a value that is neither,
    // one turns taken into kept, one gives it back: no lock and no text is involved.
    // Any other solving value is taken by its text in m_used (and m_taken) under the lock,
    // which guards m_used, m_taken and m_kept; readers that change nothing share it.
    static constexpr int64_t kMaxKeptBits = int64_t{1} << 22;
    int64_t m_keptFrom = 0;
    // 32 values a word; eight words fill a cache line of their own (no prepared data the
    // searches read shares it).
    struct alignas(64) BitLine {
        std::atomic<uint64_t> word[8];
    };
    std::vector<BitLine> m_bits;
    // The word of an integer value and its taken bit (the kept bit is the next one up), or null
    // when the range has no bits or the value lies outside.
    std::atomic<uint64_t>* ValueWord(int64_t value, uint64_t& taken);
    std::shared_mutex m_usedLock;
    std::set<std::wstring> m_used;       // the value texts taken or kept in this run
    std::set<std::wstring> m_taken;      // of those, the ones not yet kept (one a worker)
    std::unordered_set<int64_t> m_kept;  // the kept values of an integer solving letter

    // The cut of m_solvedSpan, which every search reads (its version on every value drawn):
    // a cache line of its own, written only when an end moves.
    struct alignas(64) Ends {
        std::atomic<unsigned> version{0};  // counts the moves of lo and hi
        std::atomic<int64_t> lo{1};
        std::atomic<int64_t> hi{0};
    } m_ends;
    // For a search that waits for a held value: the count of the waiting ones and of the
    // values kept or given back while one waits (counted only then, so that the line stays
    // unwritten while nobody waits).
    struct alignas(64) Releases {
        std::atomic<int> waiting{0};
        std::atomic<unsigned> count{0};
    } m_releases;
};
