#pragma once
// What the rule-text functions use of the application shell: its map store and sample store
// (objects of the shell, reached across modules through these interfaces).
//
// The pointers below are this module's: the shell sets its own at start-up, and every module
// that implements a rule has them set through the rule interface (InitMapHelper and the like).
// Each is set once and never cleared; the stores lock themselves.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/WriteFailure.h"
#include "platform/runtime/PlatformRt.h"

// What a store of many texts in one go gives (iMapStore::SaveMapDataAll).
struct MapBatch {
    enum class Outcome {
        kStored,   // every text is stored
        kRefused,  // a text the store does not take (refused: its index); nothing tried
        kFailed,   // the database refused a write or the commit (error: why, in its words;
                   // failure: its kind)
        kStopped,  // the caller's goOn asked to stop
    };
    Outcome outcome = Outcome::kRefused;
    std::vector<std::string> keys;  // kStored: the key of each text, in the order given
    size_t refused = 0;
    std::string error;
    plat::WriteFailure failure = plat::WriteFailure::kNone;
};

// What the modules use of the map store (texts kept enciphered under the digest key of their
// enciphered bytes). The store itself is the rule library's db_map (rulecommon/db_map.h), which
// the shell makes once per process.
class VARNEL_INTERFACE iMapStore {
public:
    // Asked as a batch goes, with the steps done and the steps in all (done == total before
    // the commit); false stops the batch. It runs while the store holds its write lock: it
    // must not use the store.
    using GoOn = std::function<bool(size_t done, size_t total)>;

    virtual ~iMapStore() = default;
    // The text stored under the key (counting one use of it); "" when missing.
    virtual std::string ReadMapData(const std::string& key) = 0;
    // Stores the text and returns its 32-character key; "" when the text is refused. The text
    // reads under its key from then on, also when its row could not be written to data.db:
    // *unwritten (when given) is then why (kNone once the row is in data.db; a store that
    // keeps no file answers kNone).
    virtual std::string SaveMapData(const std::string& text,
                                    plat::WriteFailure* unwritten = nullptr) = 0;
    // Stores every text in one transaction of data.db: all of them or none. Stored: the
    // store holds and counts each text as SaveMapData does. Refused, failed or stopped:
    // neither the store nor data.db holds anything more than before.
    virtual MapBatch SaveMapDataAll(const std::vector<std::string>& texts, const GoOn& goOn) = 0;
    // Under the store's lock: one more use of the key's entry when the store holds it.
    virtual void CountTouchedKey(const std::string& key) = 0;
};

// What the modules use of the sample store (samples: stored problem sets under their sample
// keys). The store itself is the page library's db_sample (page/db_sample.h), which the shell
// makes once per process; modules below the page library reach it through this interface.
class VARNEL_INTERFACE iSampleStore {
public:
    virtual ~iSampleStore() = default;
    // Under the store's lock: true, and one more use, when the key is stored; else false.
    virtual bool AddRefSample(const std::string& key) = 0;
};

extern std::atomic<iMapStore*> g_pDbMap;
extern std::atomic<iSampleStore*> g_pDbSample;
