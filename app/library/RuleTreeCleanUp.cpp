/*
 * Counts the stored rows that the saved rules use, then has the stores delete the uncounted ones.
 * RunRuleCleanUp sends every key and sub-key through CountRule before either purge, because a
 * purge relies on complete counts. One rule that is not loaded is enough to skip the map purge.
 */
#include "app/library/RuleTreeCleanUp.h"

#include <set>

#include "foundation/bindings/Msg.h"
#include "foundation/records/RuleText.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"

namespace {

// Counts what the rule stored under the key uses; false when the head names a rule that is
// not loaded.
bool CountRule(const std::string& key) {
    // Counted before the head is read, so the sample keeps its use even when no head is stored.
    const std::string sampleKey = GetRuleTTKey(key);
    if (!sampleKey.empty())
        AddRefSample(sampleKey);
    RHData head;
    if (!ReadStoredHead(key, head))
        return true;  // nothing stored under the key
    if (iRule* rule = RuleOfHead(head)) {
        std::set<std::string> keys;
        rule->TouchKey(head.COREMD6, keys);
        return true;
    }
    CountTouchedKey(head.COREMD6);
    return false;
}

}  // namespace

CleanUpResult RunRuleCleanUp(const std::vector<RuleRefs>& rules, const CleanUpStores& stores,
                             const std::function<bool()>& stopRequested) {
    bool allLoaded = true;
    for (const RuleRefs& rule : rules) {
        if (stopRequested && stopRequested())
            return CleanUpResult::kStopped;
        // &= does not short-circuit: CountRule still runs once allLoaded is false, and the sample
        // purge needs those counts.
        allLoaded &= CountRule(rule.key);
        for (const std::string& sub : rule.subKeys)
            allLoaded &= CountRule(sub);
    }
    const auto stopped = [&stopRequested] { return stopRequested && stopRequested(); };
    if (stopped())
        return CleanUpResult::kStopped;
    bool failed = false;
    if (allLoaded) {
        if (stores.purgeMap && !stores.purgeMap(stopRequested)) {
            // False can mean a stop or a failure, and asking again tells them apart. After a
            // failure the samples are still purged.
            if (stopped())
                return CleanUpResult::kStopped;
            failed = true;
        }
    } else {
        SendDiagnostic("LeftRuleView", "CLeftRuleView::CleanUp", __LINE__,
                       "rows of table map kept: a saved rule's plug-in is not loaded");
    }
    if (stores.purgeSamples && !stores.purgeSamples(stopRequested)) {
        if (stopped())
            return CleanUpResult::kStopped;
        failed = true;
    }
    if (failed)
        return CleanUpResult::kFailed;
    return allLoaded ? CleanUpResult::kPurged : CleanUpResult::kMapKept;
}
