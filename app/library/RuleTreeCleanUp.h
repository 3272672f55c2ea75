#pragma once
// The start-up clean-up of the stored rows of tables "map" and "sample": every rule of the rule
// tree counts the rows it uses, then the rows nobody counted are deleted.
//
// For each rule item and each of its sub-rules (their map keys): the sample of the head stored
// under the key gets one use; the head is read (one use of its row) and, when its rule is
// loaded, the rule's TouchKey counts what the rule's settings use. When a head's rule is not
// loaded in this run, its core row (COREMD6) is counted, and since what else its settings use is
// only known to its plug-in, no row of table "map" is deleted in this run (the samples still
// are). A stop request ends the walk early; then nothing is deleted, since the counts are not
// complete. The stores delete in a few transactions and ask for a stop between their
// statements: a stop during the deletion ends it there, what was committed stays deleted, and
// the rest is deleted by the clean-up of a later start (which counts anew).
//
// Runs on a worker thread: it uses the process's stores only (they lock themselves) and the
// rules map, which is complete before the clean-up starts.
#include <functional>
#include <string>
#include <vector>

struct RuleRefs {
    std::string key;
    std::vector<std::string> subKeys;
};

// A table's deletion of the rows nobody counted (db_map::Purge, db_sample::Purge), asking
// stopRequested as it goes; true when it deleted them all, false when it was stopped or the
// database refused it (the store reports that).
using PurgeRows = std::function<bool(const std::function<bool()>& stopRequested)>;

struct CleanUpStores {
    PurgeRows purgeMap;      // db_map::Purge
    PurgeRows purgeSamples;  // db_sample::Purge
};

enum class CleanUpResult {
    kPurged,   // both tables cleaned
    kMapKept,  // a rule was not loaded: only samples were cleaned
    kStopped,  // stopped early: nothing more deleted after the stop
    kFailed,   // a table's rows could not be deleted (reported by its store)
};

CleanUpResult RunRuleCleanUp(const std::vector<RuleRefs>& rules, const CleanUpStores& stores,
                             const std::function<bool()>& stopRequested);
