#include "app/shell/GenerationRequest.h"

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
    if (!sent && kept_)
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
    kept_ = KeptSheet{std::move(sheet), core_.Handled(), pending_.Expired(), false};
}

bool GenerationRequest::KeptRunOver() const {
    if (kept_->unsent)
        return true;
    // While the request waits, its run has not begun; once it has left the table, either it
    // expired or its answer is counted by the core queue when its handling has ended.
    if (pending_.Size() != 0)
        return false;
    return core_.Handled() > kept_->handled || pending_.Expired() > kept_->expired;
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
