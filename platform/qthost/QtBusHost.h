#pragma once
// The event bus's host on a Qt thread (in the program, the user-interface thread). Build it on
// that thread after the QCoreApplication exists and hand it to iTivolkProxy::SetHostWnd.
// - A send from the host thread runs the record's handlers at once. From another thread it
//   queues an invocation that runs the handlers on the host thread and blocks until they have
//   run. Before the event loop has started, and once it has ended, a send from another thread
//   returns 0 at once; a send still waiting when the loop ends is answered with 0 then.
// - A post travels as an event that owns its record until it is delivered; an event destroyed
//   undelivered gives its record back to the bus. Posts are refused once the loop has ended.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "interfaces/iTivolkProxy.h"

class QtBusHost final : public QObject, public iBusHost {
    Q_OBJECT

public:
    // bus: the instance whose DeliverRecord runs the records; it must outlive the host.
    explicit QtBusHost(iTivolkProxy* bus, QObject* parent = nullptr);
    ~QtBusHost() override;

    int SendRecord(EventRecord* record) override;
    bool PostRecord(EventRecord* record) override;

protected:
    void customEvent(QEvent* event) override;

private:
    // One send from another thread; it lives on the sender's stack while the sender waits.
    struct Send {
        EventRecord* record;
        int result = 0;
        bool done = false;
    };

    // Everything that threads hand over to each other lives under this one lock, and the
    // events that carry work to the host are posted under it. The host thread takes the lock
    // before it reads anything an event carries: thread checkers cannot see the locks and
    // semaphores inside Qt, so the hand-over has to be visible in our own lock.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;  // a send was answered
        bool started = false;             // the event loop has processed the host's first event
        bool ended = false;               // the loop has ended (or the host is going away)
        std::deque<Send*> sends;
    };

    // Runs every queued send; the queued invocation of each send calls it.
    Q_INVOKABLE void RunSends();
    void EndLoop();

    iTivolkProxy* bus_;
    std::shared_ptr<State> state_;
};
