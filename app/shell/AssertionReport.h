#pragma once
// The diagnostics of the running program (MSG_DIAGNOSTIC_TEXT, "[file::function:line]-[cond]")
// reported to the service: each distinct text once per run. Record keeps a text not seen
// before as unsent; each tick (MSG_IDLE) Step sends the first unsent text in text order as a
// request of type 1266 whose "HEAD" holds "ASSERT" = the text. A text counts as sent when the
// send queued it; a refused send is tried again on a later tick. At most one text per tick.
//
// Threads: any; one lock guards the texts and is not held while sending.
#include <functional>
#include <map>
#include <mutex>
#include <string>

class AssertionReport {
public:
    static constexpr size_t kMaxTexts = 1000;  // distinct texts kept; later ones are dropped

    // send(type, body) queues a request and tells whether it was queued.
    using Send = std::function<bool(int type, const std::string& body)>;

    // True when the text is new (it will be reported).
    bool Record(const std::string& text);
    // Sends at most one unsent text; true when one was sent.
    bool Step(const Send& send);
    size_t Unsent() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, bool> texts_;  // text -> sent
};
