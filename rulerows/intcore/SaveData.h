#pragma once
// SaveData: the problem store of one engine run, bound to the run's rule head (RHData: wanted,
// produced, limit, stopped, the problem type). The workers ask it whether a text was seen
// before and push each new problem into it; before the output it brings the problems to the
// wanted count, or fills them up with repeats when the user allows repeats.
//
// Duplicate keys are texts of pieces closed by ";", each one number with the sign beside it
// ("3＋;＋4;＝7;"); Prune weighs and counts the pieces.
//
// Thread-safety: TryAddKey, IsTried, InsertKey and AddProblem may run on several workers at
// once, and none of them makes the workers take turns: the two sets are TextSets, whose texts
// are spread over locks of their own, and AddProblem takes its place in the count with an
// atomic step and puts the problem on a list of arrivals that takes no lock, one list of
// several, each on a cache line of its own, that a thread keeps to (one list for every worker
// made every problem a write to the line that all the others wrote too). Clear, Prune,
// MakeFillIn, FillUp and the readers run while no worker runs; each first moves the arrivals
// into the pool, in the order they took their places in the count.
#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rulecommon/engine/ShardedSet.h"

class RHData;
class TiType;

// The path under which the rules ask the shell whether repeats are allowed ("Dup").
constexpr const char kDupSettingPath[] = "RuleSettingData\\Gen\\";

// Asks the shell's settings on the bus (MSG_LOCAL_READ_BOOL) for the switch path + "Dup": the
// answer, or true when nobody answers.
bool QueryDupSetting(const std::string& path);

class SaveData {
public:
    // The tried-shape set holds at most this many texts.
    static constexpr size_t kMaxTried = 1000000;

    explicit SaveData(RHData* head);
    ~SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    // Empties both sets and both pools.
    void Clear();

    // Adds a text to the tried-shape set: true when it was new and the set had room.
    bool TryAddKey(const std::wstring& text);
    // Whether the text is in the tried-shape set.
    bool IsTried(const std::wstring& text) const;
    // Adds a text to the seen-text set: true when it was new.
    bool InsertKey(const std::wstring& text);
    // Stores a problem while produced < limit (produced + 1); otherwise drops it. True when
    // stored. The count and the limit are compared without the rule head's lock: a limit that
    // the master lowers at that moment (iEngine::AdjustLimit) may be passed by one, which ends
    // the run as a limit reached does.
    bool AddProblem(std::wstring key, std::wstring question, std::wstring answer);

    // Brings the problems to the wanted count: above it, first drops those whose pieces
    // repeat most (while more than 1.8 × wanted are held), then drops by weight outside the
    // band of the rule's difficulty level; at or below it, fills up with random repeats when
    // the shell allows repeats (AskDupSetting).
    void Prune();
    // Column form 2 only: every question becomes its own answer with one number before the
    // relation sign (or any number when operators stand on both sides) replaced by the fill
    // text (the problem type's "ES", "Χ" when empty).
    void MakeFillIn();

    // False when the run was stopped or produced >= wanted; otherwise the shell's "Dup".
    bool AskDupSetting() const;
    // Appends random repeats of the stored problems until produced reaches wanted.
    void FillUp();

    // 3 × the "□" in the text when the problem type fills digits in (TXE 1), else 0.
    static int TianShuBoxWeight(const TiType& type, const std::wstring& text);
    // The weight of one key piece: its number's weight × 1.6 after × or ÷, + 2 after ＋ or
    // －, as it is after ＝ or "…"; a piece that is only a number weighs that number; any
    // other piece 1.
    static int ParseWeight(const std::wstring& piece);

    size_t GetSize() {
        Settle();
        return m_problems.size();
    }
    const std::pair<std::wstring, std::wstring>& GetProblem(size_t i) {
        Settle();
        return m_problems[i];
    }
    const std::wstring& GetKey(size_t i) {
        Settle();
        return m_keys[i];
    }

private:
    // A problem stored by a worker, not yet in the pool.
    struct Arrival {
        std::wstring key;
        std::wstring question;
        std::wstring answer;
        int place;      // the produced count it took
        Arrival* next;  // the one that came before it on its list
    };
    static constexpr size_t kArrivalLists = 64;
    struct alignas(64) ArrivalList {
        std::atomic<Arrival*> last{nullptr};
    };
    // Moves the arrivals into the pool in the order of their places (no worker runs).
    void Settle();
    static size_t ArrivalListOfThread();

    size_t PickMostCommon() const;
    size_t PickToDrop(const std::unordered_map<std::wstring, int>& weights) const;
    void RemoveProblem(const std::pair<std::wstring, std::wstring>& problem);

    RHData* m_pHead;

    TextSet m_tried{kMaxTried};
    TextSet m_seen;

    std::array<ArrivalList, kArrivalLists> m_arrivals;  // each the last to come first
    std::deque<std::wstring> m_keys;
    std::deque<std::pair<std::wstring, std::wstring>> m_problems;
};
