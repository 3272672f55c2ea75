#include "app/program/ProgramInstance.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <memory>
#include <mutex>

#include "app/program/MainFrame.h"
#include "foundation/dirs/UserDataDir.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/ui/QtDialogs.h"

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
    // Whether or not the running program could be asked to show its window, the user learns
    // why no window of this start opens.
    plat::MessageBox(kAlreadyRunningText, L"Varnel", plat::MB_OK | plat::MB_ICONINFORMATION);
    instance.reset();
    return false;
}

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// Installs the handler that a stop took away again, unless another one has been installed
// since (it is then kept). Meanwhile there is none for a moment, which only means the cautious
// answer.
template <class Handler>
void GiveBack(Handler* (*install)(Handler*), Handler* handler) {
    Handler* now = install(nullptr);
    install(now ? now : handler);
}

}  // namespace

TerminationSignals::TerminationSignals(const QPointer<CMainFrame>* frame) : frame_(frame) {
    if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnSignal(); });
    previousTerm_ = signal(SIGTERM, OnTerminate);
    previousInt_ = signal(SIGINT, OnTerminate);
    previousHup_ = signal(SIGHUP, OnTerminate);
    if (previousHup_ == SIG_IGN)  // started to outlive its terminal (nohup): it stays so
        signal(SIGHUP, SIG_IGN);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    signal(SIGTERM, previousTerm_ == SIG_ERR ? SIG_DFL : previousTerm_);
    signal(SIGINT, previousInt_ == SIG_ERR ? SIG_DFL : previousInt_);
    signal(SIGHUP, previousHup_ == SIG_ERR ? SIG_DFL : previousHup_);
    notifier_.reset();  // and with it a close still waiting for its turn
    close(g_signalPipe[0]);
    close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    if (stopping_) {
        GiveBack(&plat::SetMessageBoxHandler, boxes_);
        GiveBack(&plat::SetModalRunner, dialogs_);
        GiveBack(&plat::SetMenuHandler, menus_);
    }
}

void TerminationSignals::OnSignal() {
    char byte;
    while (read(g_signalPipe[0], &byte, 1) > 0) {
    }
    if (!stopping_) {
        stopping_ = true;
        boxes_ = plat::SetMessageBoxHandler(nullptr);
        dialogs_ = plat::SetModalRunner(nullptr);
        menus_ = plat::SetMenuHandler(nullptr);
    }
    if (closePending_)
        return;
    if (plat::EndModalWindows() == 0 && frame_ && *frame_) {
        (*frame_)->CloseWithoutQuestion();
        return;
    }
    // This runs inside the loop of a window just ended, or before the frame exists.
    closePending_ = true;
    CloseLater(-1);
}

void TerminationSignals::CloseLater(int depth) {
    // Each turn is a posted call, taken in a later turn of whichever loop runs: the loop of an
    // ended window returns at the end of its turn, so two turns at one depth mean that none
    // of them is left.
    QMetaObject::invokeMethod(
        notifier_.get(),
        [this, depth] {
            const int now = QThread::currentThread()->loopLevel();
            if (plat::EndModalWindows() > 0) {
                CloseLater(-1);
                return;
            }
            if (now != depth || !frame_ || !*frame_) {
                CloseLater(now);
                return;
            }
            closePending_ = false;
            (*frame_)->CloseWithoutQuestion();
        },
        Qt::QueuedConnection);
}
