#pragma once
// ZZSBiRDSide: the working copy of one side of the comparison rule during a run, and
// ZZSBiOpeTree, the operation tree of one side's expression.
//
// The left run side is shared by the run's workers: its store holds the finished problems,
// its rule head copy the run's counters (wanted, produced, limit, stopped, finished). Each
// worker makes its own copy of the right side (its partner), registered for the worker's thread
// (a thread-local pair of left side and partner, so that finding it takes no lock): the left side
// finds a left expression of value K, chooses a relation allowed by the options (at random, then
// the next of smaller, equal, larger, at most three attempts), narrows the partner's final-result
// range to the right values of that relation, and lets the partner search a right expression; the
// pair is a problem when its question is new in the run.
//
// A side with 0 steps is a bare number of its final-result range (the tree's single leaf).
//
// Texts: question = left expression + fill marker + right expression; answer = left display +
// relation sign ("＜", "＝", "＞") + right display, where a display shows the side's value
// ("3＋5＝8", "9＝2＋7") when the options ask for it and the side is not a bare number.
//
// Each side keeps its own counters in its own RHData copy; the counters are atomics. The left
// side's worker loop (m_Loop, WorkerLoop.h) is the run's: its trees and its partners' trees
// poll it (IsDone), so a run whose relations are hard to meet ends once the engine's master
// finished it for its idle limit.
//
// A pairing whose partner search throws an integer of the number kinds is one failed pairing
// attempt (the next relation is tried); an integer thrown elsewhere in a left step leaves the
// step, and the worker loop counts the attempt as failed.
//
// What a pairing costs: most pairings of a hard rule find nothing (the partner's range cannot be
// reached), so a pairing builds nothing it can keep: the partner keeps the tree of each sequence
// it has searched (its rows do not change during a run), empties its store only when the last
// pairing wrote into it, and the question, answer and key of a problem are written only when
// the partner has found a right expression (the partner holds the left side's filling, not texts
// made from it). One left step makes at most kMaxPairingsPerStep pairing attempts (each relation
// a left expression is tried with is one, searched or not): a step that has made them returns
// without a problem (true: the worker loop calls it again, and its idle limit ends a run that
// finds nothing). The left side's tree then marks nothing as tried, so a value whose walk was
// cut short is walked again by a later step; a run still ends as exhausted once every value was
// walked to its end by some step.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rulerows/intcore/ZZSStepPool.h"
#include "rulerows/intcore/iTreeZSOpe.h"
#include "rules/yestra/core/ZZSBiCore.h"

class ZZSBiOpeTree;

class ZZSBiRDSide : public ZZSBiSide {
public:
    // The result simplification switches the rule applies (those of the integer rule).
    static constexpr unsigned int kYouHuaMask = 511;
    // Pairing attempts one left step makes at most (see above).
    static constexpr int kMaxPairingsPerStep = 1000;
    // Trees a partner keeps, one per sequence; a sequence beyond them gets a tree of its own.
    static constexpr size_t kMaxKeptTrees = 64;

    explicit ZZSBiRDSide(bool left);
    ~ZZSBiRDSide();
    ZZSBiRDSide(const ZZSBiRDSide&) = delete;
    ZZSBiRDSide& operator=(const ZZSBiRDSide&) = delete;

    // Takes the side's settings, a copy of the rule head and of the options: counters and
    // worker loop reset, store emptied, rows prepared against the side's final-result range.
    // The step pool is not filled (InitPool).
    void Take(const ZZSBiSide& side, const RHData& head, const ZZSBiAd& options);
    // Fills the step pool from the rows and STEP; false when the pool refuses them. A partner
    // forgets the trees it kept from rows set before.
    bool InitPool();

    // The left side: its worker loop's IsOver (stopped or finished), or the
    // calling worker's step was cut short after kMaxPairingsPerStep pairing attempts. A right
    // side: stopped or finished, or its left side done.
    bool IsDone();

    // One generation step: the sequences from a random one in turn (a bare number: the one
    // leaf) until one gives a problem (true); false when done or nothing is left.
    bool GenerateStep();

    // What the trees hand over when they are filled.
    bool AcceptLeft(const std::wstring& expr, const std::wstring& dupKey, long long value,
                    bool bare);
    bool AcceptRight(const std::wstring& expr, const std::wstring& dupKey, long long value,
                     bool bare);

    // What the trees mark as tried (MarkTried): on the left side nothing while the calling
    // worker's step is cut short.
    void MarkTried(const std::wstring& text);

    // The partner of the worker on the calling thread, from its start to its end.
    void RegisterPartner(ZZSBiRDSide* partner);
    void UnregisterPartner();

    // On a partner: the pairing attempts of its worker's current (or last) left step.
    int StepPairings() const { return m_nStepPairings; }

    RHData m_RHData;
    ZZSBiAd m_Ad;
    ZZSStepPool m_StepPool;
    SaveData m_SaveData;
    WorkerLoop m_Loop{m_RHData};  // the run's on the left side; unused on a right side

    // On a partner copy: the left side it works for.
    ZZSBiRDSide* m_pPartner = nullptr;

private:
    // The left expression a partner pairs with, set by the left side for one filling.
    struct LeftFilling {
        const std::wstring* expr = nullptr;
        const std::wstring* dupKey = nullptr;
        long long value = 0;
        bool bare = false;
        const wchar_t* sign = L"";
    };

    bool TrySequence(const std::vector<int>& sequence);
    ZZSBiRDSide* FindPartner() const;
    bool StepCut() const;
    bool Pair(ZZSBiRDSide& partner, const wchar_t* sign, const ZSRange& range);

    // On a partner: the left filling of the pairing under way, the pairing attempts of the
    // worker's left step, whether its store was written since it was last emptied, and its
    // trees.
    LeftFilling m_left;
    int m_nStepPairings = 0;
    bool m_bStepCut = false;  // an attempt beyond kMaxPairingsPerStep was refused
    bool m_bStoreWritten = false;
    bool m_bOneSequence = false;  // the step pool has one sequence only
    std::map<std::vector<int>, std::unique_ptr<ZZSBiOpeTree>> m_trees;
};

// The operation tree of one side's expression, tied to its run side.
class ZZSBiOpeTree : public iTreeZSOpe {
public:
    ZZSBiOpeTree(ZZSBiRDSide& side, const std::vector<int>& sequence);

    const ZZSCoreRow& GetRow(int index) const override;
    bool IsDone() override { return m_side.IsDone(); }
    bool IsTried(const std::wstring& text) override;
    void MarkTried(const std::wstring& text) override;
    const ZSRange& GetFinalRange() const override { return m_side.m_DisResult; }
    bool Accept() override;
    void MarkValueTried() override;
    const YouHuaSt& GetYouHua() const override { return m_side.m_YouHua; }

private:
    ZZSBiRDSide& m_side;
};
