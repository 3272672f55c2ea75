/*
 * Detects changes by comparing the head's settings text with a stored baseline, and turns the
 * user's answer into an outcome.
 */
#include "app/shell/LeaveRule.h"

#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/iRule.h"

LeaveRule::LeaveRule(std::function<bool(const std::string&)> save) : save_(std::move(save)) {}

void LeaveRule::TakeBaseline(iRule* head) {
    baseline_ = head ? head->SettingsStr() : std::string();
}

bool LeaveRule::Modified(iRule* head) const {
    return head && head->SettingsStr() != baseline_;
}

LeaveRule::Outcome LeaveRule::Leave(iRule* head) {
    if (!Modified(head))
        return Outcome::kUnchanged;
    switch (plat::MessageBox(kModifiedText, L"", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION)) {
        case plat::IDYES: {
            // The rule's own checks run here and tell the user what they refuse.
            const std::string text = head->GenerateStr();
            // A missing save hook counts as a failed store, so the rule stays.
            if (text.empty() || !save_ || !save_(text))
                return Outcome::kStayed;
            // Without a new baseline the next Leave would ask again about settings just stored.
            TakeBaseline(head);
            return Outcome::kSaved;
        }
        case plat::IDNO:
            return Outcome::kDiscarded;
        default:
            return Outcome::kStayed;
    }
}
