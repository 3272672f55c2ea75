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
// poll it (IsDone), so the idle limit ends a run whose relations are hard to meet.
//
// A pairing whose partner search throws an integer of the number kinds is one failed pairing
// attempt (the next relation is tried); an integer thrown elsewhere in a left step leaves the
// step, and the worker loop counts the attempt as failed.
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rulerows/intcore/ZZSStepPool.h"
#include "rulerows/intcore/iTreeZSOpe.h"
#include "rules/yestra/core/ZZSBiCore.h"

class ZZSBiRDSide : public ZZSBiSide {
public:
    // The result simplification switches the rule applies (those of the integer rule).
    static constexpr unsigned int kYouHuaMask = 511;

    explicit ZZSBiRDSide(bool left);
    ZZSBiRDSide(const ZZSBiRDSide&) = delete;
    ZZSBiRDSide& operator=(const ZZSBiRDSide&) = delete;

    // Takes the side's settings, a copy of the rule head and of the options: counters and
    // worker loop reset, store emptied, rows prepared against the side's final-result range.
    // The step pool is not filled (InitPool).
    void Take(const ZZSBiSide& side, const RHData& head, const ZZSBiAd& options);
    // Fills the step pool from the rows and STEP; false when the pool refuses them.
    bool InitPool();

    // The left side: its worker loop's IsOver (stopped, finished or idle too long). A right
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

    // The partner of the worker on the calling thread, from its start to its end.
    void RegisterPartner(ZZSBiRDSide* partner);
    void UnregisterPartner();

    RHData m_RHData;
    ZZSBiAd m_Ad;
    ZZSStepPool m_StepPool;
    SaveData m_SaveData;
    WorkerLoop m_Loop{m_RHData};  // the run's on the left side; unused on a right side

    // On a partner copy: the left side it works for, and the texts the left side sets.
    ZZSBiRDSide* m_pPartner = nullptr;
    std::wstring m_strQuestionPrefix;
    std::wstring m_strAnswerPrefix;
    std::wstring m_strLeftKey;

private:
    bool TrySequence(const std::vector<int>& sequence);
    ZZSBiRDSide* FindPartner();
    bool Pair(ZZSBiRDSide& partner, const std::wstring& display, const std::wstring& key,
              const wchar_t* sign, const ZSRange& range);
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
