#pragma once
// The rule frame's generation commands without their widgets: what their enabling depends on
// (ReadInputs; CommandEnabling.h decides "生成题目" (32771), "增加题目" (32772) and "停止生成"
// (32773) from it), the request that starts a generation, and the stop. The frame makes the
// request first (MakeRequest: the rule's own check runs there), does the page's part of 32771
// and 32772 (clearing the page, the title) only when a request was made, and then sends it
// (SendRequest).
//
// Threads: UI thread (the pending table and the core queue lock themselves).
#include <string>

#include "app/shell/CommandEnabling.h"

class CoreQueue;
class PendingRequests;
class ServiceMessages;
class iRule;

class GenerationRequest {
public:
    static constexpr const wchar_t* kNotConnectedText = L"还没有连接到服务器，请稍后再生成题目。";

    GenerationRequest(ServiceMessages& messages, PendingRequests& pending, CoreQueue& core);

    // What the rule frame's commands depend on, read now for the rule head (null: no rule
    // view); the frame adds its rule files' hooks (CommandEnabling.h decides from it).
    RuleCommandInputs ReadInputs(iRule* head) const;

    // The body of a generation request for the head's current rule ("RULE" with "RH" and
    // "CORE"): "HEAD" with a copy of the rule tree. Not connected: the message box
    // kNotConnectedText and false. No rule view (null head): true with an empty body. An
    // empty rule text (the rule's check refused it) or one that does not parse: false,
    // nothing shown here.
    bool MakeRequest(iRule* head, std::string& body);
    // Sends a body made by MakeRequest; an empty body sends nothing and answers true.
    // Otherwise the result of ServiceMessages::SendRequest.
    bool SendRequest(const std::string& body);
    // MakeRequest, then SendRequest.
    bool RequestGeneration(iRule* head);

    // Stops the running generation; false when none runs.
    bool StopGeneration();

private:
    ServiceMessages& messages_;
    PendingRequests& pending_;
    CoreQueue& core_;
};
