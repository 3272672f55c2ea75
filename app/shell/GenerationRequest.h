#pragma once
// The rule frame's generation commands without their widgets: what their enabling depends on
// (ReadInputs; CommandEnabling.h decides "生成题目" (32771), "增加题目" (32772) and "停止生成"
// (32773) from it), the request that starts a generation, and the stop. The frame makes the
// request first (MakeRequest: the rule's own check runs there), does the page's part of 32771
// and 32772 (clearing the page, the title) only when a request was made, and then sends it
// (SendRequest).
//
// The sheet that 32771 clears is not lost to a run that gives nothing: the frame keeps it
// here (KeepClearedSheet) before it sends the request, and asks on its tick for it back
// (TakeBackClearedSheet). Once that run is over the kept sheet is let go, and handed back to be
// shown again when the run left no problem on the page. The run is over when its request was
// not sent, or when no request is pending any more, the core queue is idle with no answer
// waiting, and every request sent since the sheet was kept has ended: its answer handled by
// the core queue (whatever came of it: a set of problems or of none, a run stopped early, an
// answer refused or an engine that could not be made) or the request expired. So a run asked
// for before the sheet came back (a rule opened from the tree over the cleared page) is waited
// for too. A set that an answer output has reached the page before the core queue counts the
// answer, so a run's problems, also when they come late, are on the page by then.
//
// Threads: UI thread (the pending table and the core queue lock themselves).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/CommandEnabling.h"

class CoreQueue;
class PendingRequests;
class ServiceMessages;
class iRule;

// What 32771 cleared for its run: the page text (CPageCtrl::Generate_str), the set's title
// and whether the questions/answers switch showed the answers.
struct ClearedSheet {
    std::string pageText;
    std::wstring title;
    bool showAnswers = false;
};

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
    // Otherwise the result of ServiceMessages::SendRequest. A kept sheet whose run is not sent
    // (an empty body, a refused send) is due back at once.
    bool SendRequest(const std::string& body);
    // MakeRequest, then SendRequest.
    bool RequestGeneration(iRule* head);

    // Stops the running generation; false when none runs.
    bool StopGeneration();

    // Keeps the sheet that 32771 cleared until the run it requests next is over (above); it
    // takes the place of a sheet kept before.
    void KeepClearedSheet(ClearedSheet sheet);
    // Nothing while no sheet is kept or its run is not over. Then the kept sheet is let go and
    // returned when pageHoldsProblems() says that no problem stands on the page, else nothing.
    std::optional<ClearedSheet> TakeBackClearedSheet(
        const std::function<bool()>& pageHoldsProblems);

private:
    struct KeptSheet {
        ClearedSheet sheet;
        uint64_t handled = 0;  // the core queue's handled answers when the sheet was kept
        uint64_t expired = 0;  // the pending table's expired requests then
        uint64_t sent = 0;     // requests sent since
        bool unsent = false;   // the run's request was not sent
    };
    bool KeptRunOver() const;

    ServiceMessages& messages_;
    PendingRequests& pending_;
    CoreQueue& core_;
    std::optional<KeptSheet> kept_;
};
