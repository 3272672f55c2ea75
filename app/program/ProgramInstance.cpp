#include "app/program/ProgramInstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <memory>
#include <mutex>

#include "app/program/MainFrame.h"
#include "foundation/UserDataDir.h"
#include "platform/runtime/MessageBox.h"

namespace {

// Lives on the user-interface thread and shows the frame for each request a later start sends
// from the listener thread. The request travels as an event that Qt makes, queues and frees;
// the listener posts it under the receiver's lock and the receiver takes that lock before it
// acts, so the hand-over is one a thread checker can see (Qt's own queue locks are not). The
// frame pointer is written before the listener starts.
class ShowRequestReceiver final : public QObject {
public:
    explicit ShowRequestReceiver(const QPointer<CMainFrame>* frame) : frame_(frame) {}

    // Listener thread.
    void Post() {
        std::lock_guard<std::mutex> lock(mutex_);
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    void customEvent(QEvent*) override {
        { std::lock_guard<std::mutex> lock(mutex_); }
        if (CMainFrame* window = *frame_)
            window->ShowFromOutside();
    }

private:
    std::mutex mutex_;
    const QPointer<CMainFrame>* frame_;
};

}  // namespace

SingleInstance::Result AcquireProgramInstance(SingleInstance& instance,
                                              const QPointer<CMainFrame>* frame) {
    // Made here, on the user-interface thread; the instance's callback keeps it until the
    // instance has stopped listening, and whichever thread lets it go last, it is deleted on
    // its own thread.
    std::shared_ptr<ShowRequestReceiver> receiver(new ShowRequestReceiver(frame),
                                                  [](ShowRequestReceiver* r) { r->deleteLater(); });
    return instance.Acquire([receiver] { receiver->Post(); });
}

bool StartProgramInstance(std::unique_ptr<SingleInstance>& instance,
                          const QPointer<CMainFrame>* frame) {
    // The frame says so when the folder cannot be made; the start goes on without the lock.
    MakeUserDataDir();
    instance = std::make_unique<SingleInstance>(UserDataDir());
    if (AcquireProgramInstance(*instance, frame) != SingleInstance::Result::kAlreadyRunning)
        return true;
    if (instance->Signalled())
        plat::MessageBox(kAlreadyRunningText, L"Varnel", plat::MB_OK | plat::MB_ICONINFORMATION);
    instance.reset();
    return false;
}
