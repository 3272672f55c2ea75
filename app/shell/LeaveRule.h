#pragma once
// Leaving the shown rule without its widgets: before another rule replaces the one the rule
// head shows (a click in the rule tree, a rule loaded from the sheet, an import) and before
// the window closes, a rule whose settings differ from what was loaded asks
// kModifiedText (Yes / No / Cancel):
//   Yes     the rule is stored as the rule frame's "保存规则" stores it (its checked text, the
//           save hook); then it may be left. A rule its own checks refuse (they tell the user
//           why) or a store that fails keeps the rule: nothing is lost.
//   No      the changes are dropped; the rule may be left.
//   Cancel  the rule stays (so does a box nobody could answer).
// A rule whose settings are as loaded is left without a question.
//
// "As loaded" is the baseline: the head's settings text (iRule::SettingsStr, which runs none of
// the rule's checks and shows nothing) taken right after a rule was loaded; a later text that
// differs from it is a change.
//
// Threads: UI thread.
#include <functional>
#include <string>

class iRule;

class LeaveRule {
public:
    static constexpr const wchar_t* kModifiedText = L"该规则已修改，是否需要保存？";

    enum class Outcome {
        kUnchanged,  // nothing to ask: leave
        kSaved,      // Yes, and stored: leave
        kDiscarded,  // No: leave
        kStayed,     // Cancel, refused by the rule's checks, or not stored: stay
    };

    // save: stores a checked rule text as "保存规则" does; false when it was not stored.
    explicit LeaveRule(std::function<bool(const std::string& ruleText)> save);

    // What the head shows now becomes the baseline (null head: no baseline).
    void TakeBaseline(iRule* head);
    // True when the head's settings differ from the baseline.
    bool Modified(iRule* head) const;
    // Asks when modified, and stores on Yes.
    Outcome Leave(iRule* head);
    // Leave, true unless the rule stays.
    bool MayLeave(iRule* head) { return Leave(head) != Outcome::kStayed; }

private:
    std::function<bool(const std::string&)> save_;
    std::string baseline_;
};
