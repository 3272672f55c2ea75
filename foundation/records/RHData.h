#pragma once
// The rule head record and its node form. A rule text is a node "RULE" with the children
// "RH" (the head written by RHData) and "CORE" (the rule's own settings). Numbers are written
// "%d" (the rule id "%ld"); wide texts are stored as UTF-8. Keys a reader does not use are
// ignored; a missing key reads as 0 or empty.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/records/TiType.h"

class serialize_utf8;

// The rule head. Node form ("RH"): "TA", "RULE_ID", "RULE_NAME", "COREMD6", "V" = "N" only
// when V is false, and the child "TT".
//
// As an engine's run data the counters and flags are shared by the engine's threads: compound
// changes go under m_cs; the values are atomics so that a plain read on another thread is
// sound. Copies take the values, never the lock.
class RHData {
public:
    // The problems one generation may ask for ("TA"): the head dialog, the shell and the
    // rules hold counts to this.
    static constexpr int kMinWanted = 1;
    static constexpr int kMaxWanted = 200;
    // True for a count one generation may ask for: kMinWanted to kMaxWanted.
    static constexpr bool IsWantedAllowed(int count) {
        return count >= kMinWanted && count <= kMaxWanted;
    }

    RHData() = default;
    RHData(const RHData& other);
    RHData& operator=(const RHData& other);
    virtual ~RHData() = default;

    // False for a null node, a node not named "RH", a "TA" below 0 or above INT_MAX / 2 (the
    // limit is twice it; reported as a diagnostic), a "COREMD6" that could not be written back
    // (it holds 0xFE or 0xFF; reported as a diagnostic), a missing or 0 "RULE_ID", or an id
    // other than the stored one (0 accepts any). The first two change nothing; otherwise keys
    // read before a failure stay read.
    virtual bool Load(serialize_utf8* node, long id);
    // Names the node "RH" and writes the pairs and the child "TT". A COREMD6 that the node
    // refuses throws kRecordNotWritable before anything is written.
    virtual void Generate(serialize_utf8* node) const;

    // The sample key: the service library's check digest of the node "TTkey" with "CoreMD6"
    // and "TT" (the type's text); "" unless COREMD6 has 32 characters that the node accepts.
    std::string GetTTKey() const;

    bool V = true;
    std::wstring RULE_NAME;
    TiType TT;
    mutable std::recursive_mutex m_cs;
    std::atomic<int> wanted{12};  // "TA": problems per generation
    // Written by a worker for every problem it makes: a cache line of its own, so that the
    // flags and the target, which every worker reads on every step, are not fetched anew each
    // time another worker makes a problem.
    alignas(64) std::atomic<int> produced{0};
    alignas(64) std::atomic<int> limit{12};  // the current target; twice TA when TA is loaded
    std::atomic<uint8_t> stopped{0};
    std::atomic<uint8_t> finished{0};
    long RULE_ID = 0;     // a RuleGUIId
    std::string COREMD6;  // map key of the rule's "CORE" text
};
