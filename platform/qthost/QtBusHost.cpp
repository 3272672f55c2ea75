#include "platform/qthost/QtBusHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

namespace {

const QEvent::Type kStartedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kRecordEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A posted record on its way to the host thread. It owns the record until it is delivered.
class RecordEvent final : public QEvent {
public:
    explicit RecordEvent(EventRecord* record) : QEvent(kRecordEvent), record_(record) {}
    ~RecordEvent() override {
        if (record_)
            record_->Discard();
    }
    RecordEvent(const RecordEvent&) = delete;
    RecordEvent& operator=(const RecordEvent&) = delete;

    void Deliver(iTivolkProxy* bus) {
        EventRecord* record = record_;
        record_ = nullptr;  // from here on the bus owns it
        bus->DeliverRecord(record, 0);
    }

private:
    EventRecord* record_;
};

}  // namespace

QtBusHost::QtBusHost(iTivolkProxy* bus, QObject* parent)
    : QObject(parent), bus_(bus), state_(std::make_shared<State>()) {
    // The first event that reaches the host tells that its thread processes events.
    QCoreApplication::postEvent(this, new QEvent(kStartedEvent), Qt::HighEventPriority);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { EndLoop(); });
    }
}

QtBusHost::~QtBusHost() {
    EndLoop();
}

void QtBusHost::EndLoop() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->ended = true;
        for (Send* send : state_->sends)
            send->done = true;  // answered with 0
        state_->sends.clear();
    }
    state_->changed.notify_all();
    // Posted records that will never be delivered go back to the bus (on the host's thread;
    // elsewhere they go when the object's pending events are destroyed with it).
    if (QThread::currentThread() == thread())
        QCoreApplication::removePostedEvents(this, kRecordEvent);
}

int QtBusHost::SendRecord(EventRecord* record) {
    if (!record)
        return 0;
    if (QThread::currentThread() == thread())
        return bus_->DeliverRecord(record, 0);

    std::shared_ptr<State> state = state_;
    Send send{record};
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->started || state->ended)
        return 0;
    state->sends.push_back(&send);
    // Queued while the lock is held, so everything Qt carries for it is made before the host
    // thread can take the lock in RunSends.
    if (!QMetaObject::invokeMethod(this, "RunSends", Qt::QueuedConnection)) {
        state->sends.erase(std::find(state->sends.begin(), state->sends.end(), &send));
        return 0;
    }
    state->changed.wait(lock, [&send] { return send.done; });
    return send.result;
}

void QtBusHost::RunSends() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    while (!state_->sends.empty()) {
        Send* send = state_->sends.front();
        state_->sends.pop_front();
        EventRecord* record = send->record;
        lock.unlock();
        const int result = bus_->DeliverRecord(record, 0);
        lock.lock();
        send->result = result;
        send->done = true;
        state_->changed.notify_all();
    }
}

bool QtBusHost::PostRecord(EventRecord* record) {
    if (!record)
        return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->ended)
        return false;
    QCoreApplication::postEvent(this, new RecordEvent(record));
    return true;
}

void QtBusHost::customEvent(QEvent* event) {
    QEvent::Type type;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        type = event->type();
        if (type == kStartedEvent)
            state_->started = true;
    }
    if (type == kRecordEvent)
        static_cast<RecordEvent*>(event)->Deliver(bus_);
}
