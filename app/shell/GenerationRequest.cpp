#include "app/shell/GenerationRequest.h"

#include <algorithm>

#include "app/shell/CoreQueue.h"
#include "app/shell/PendingRequests.h"
#include "app/shell/ServiceMessages.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/iRule.h"

GenerationRequest::GenerationRequest(ServiceMessages& messages, PendingRequests& pending,
                                     CoreQueue& core)
    : messages_(messages), pending_(pending), core_(core) {}

RuleCommandInputs GenerationRequest::ReadInputs(iRule* head) const {
    RuleCommandInputs in;
    in.ready = messages_.ClientReady();
    in.pending = pending_.Size() != 0;
    in.busy = core_.IsBusy();
    if (!head)
        return in;
    in.head = true;
    in.rule = head->GetRuleGUIId();
    in.canNew = head->CanRuleNew() != 0;
    in.canAdd = head->CanRuleAdd() != 0;
    in.canStop = head->CanRuleStop() != 0;
    in.canSave = head->CanRuleSave() != 0;
    return in;
}

bool GenerationRequest::MakeRequest(iRule* head, std::string& body) {
    body.clear();
    if (!messages_.ClientReady()) {
        plat::MessageBox(kNotConnectedText, L"", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    if (!head)
        return true;
    const std::string text = head->GenerateStr();
    serialize_utf8 rule;
    if (text.empty() || !rule.load(text))
        return false;
    serialize_utf8 request("HEAD");
    if (!request.add_child_copy(&rule))
        return false;
    body = request.generate(false);
    return true;
}

bool GenerationRequest::SendRequest(const std::string& body) {
    const bool sent = !body.empty() && messages_.SendRequest(ServiceMessages::kGeneration, body);
    if (kept_ && sent)
        ++kept_->sent;
    else if (kept_ && kept_->sent == 0)
        kept_->unsent = true;
    return sent || body.empty();
}

bool GenerationRequest::RequestGeneration(iRule* head) {
    std::string body;
    return MakeRequest(head, body) && SendRequest(body);
}

bool GenerationRequest::StopGeneration() {
    return core_.StopCurrent();
}

void GenerationRequest::KeepClearedSheet(ClearedSheet sheet) {
    kept_ = KeptSheet{std::move(sheet), core_.Handled(), pending_.Expired(), 0, false};
}

bool GenerationRequest::KeptRunOver() const {
    if (kept_->unsent)
        return true;
    // While a request waits or an answer is in the core queue, a run may still bring problems,
    // also one requested after the kept run (a rule opened from the tree, the sudoku's solve).
    // An answer that has left the table but not yet reached the queue is one not yet counted.
    if (pending_.Size() != 0 || core_.IsBusy() || core_.Waiting() != 0)
        return false;
    // At least the kept run's own request, also before it is sent.
    return (core_.Handled() - kept_->handled) + (pending_.Expired() - kept_->expired) >=
           std::max<uint64_t>(kept_->sent, 1);
}

std::optional<ClearedSheet> GenerationRequest::TakeBackClearedSheet(
    const std::function<bool()>& pageHoldsProblems) {
    if (!kept_ || !KeptRunOver())
        return std::nullopt;
    ClearedSheet sheet = std::move(kept_->sheet);
    kept_.reset();
    if (pageHoldsProblems && pageHoldsProblems())
        return std::nullopt;
    return sheet;
}
