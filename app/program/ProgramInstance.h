#pragma once
// The program's start as one instance per data folder (app/shell/SingleInstance.h, in the
// user's data folder, foundation/dirs/UserDataDir.h): a later start's request reaches the first
// program on the instance's listener thread and is handed to the user-interface thread, where
// the main frame shows itself maximised and in front.
#include <QPointer>
#include <memory>

#include "app/shell/SingleInstance.h"

class CMainFrame;

// What a later start tells the user when the program already runs in its data folder.
inline constexpr const wchar_t* kAlreadyRunningText = L"程序已经在运行。";

// frame: the main frame once it exists (read on the user-interface thread; the caller keeps
// the pointer alive as long as the instance).
SingleInstance::Result AcquireProgramInstance(SingleInstance& instance,
                                              const QPointer<CMainFrame>* frame);

// The start of the program in the user's data folder (made when missing): true when this start
// goes on, holding *instance. false when another start runs in that folder: the user is told
// kAlreadyRunningText, when its window answered with that window already in front; when it
// could not be asked (its lock is held, its channel is unreachable), the log says why.
bool StartProgramInstance(std::unique_ptr<SingleInstance>& instance,
                          const QPointer<CMainFrame>* frame);

class QSocketNotifier;

namespace plat {
class iMessageBoxHandler;
class iModalRunner;
class iMenuHandler;
}  // namespace plat

// SIGTERM, SIGINT and SIGHUP end the program as a close of its window does, with the whole
// exit sequence, but without a question (CMainFrame::CloseWithoutQuestion): nobody may be there
// to answer. The handlers only write to a pipe that the user-interface thread reads. While it
// lives the object holds the signals (SIGHUP only when the program was not started to ignore
// it, as nohup starts it); it gives the earlier handlers back when it goes.
//
// From the first signal on nobody is asked anything: the message-box, modal-dialog and menu
// handlers are taken away (a question gets the cautious answer and its text goes to the log),
// and every popup and modal window open then is ended as a Cancel would end it
// (plat::EndModalWindows), so no question open at the signal is read as Yes. Their nested event
// loops return first: the frame closes once the event loop has turned twice at the same depth
// with nothing modal open, and once the frame exists (a signal during the start, while a box of
// the frame's construction is open, closes it as soon as it runs). With nothing modal open the
// frame closes at once. The exit sequence runs once, however many signals come.
class TerminationSignals {
public:
    // frame: as for AcquireProgramInstance.
    explicit TerminationSignals(const QPointer<CMainFrame>* frame);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made (the signals then keep their handlers).
    bool Installed() const { return notifier_ != nullptr; }

private:
    void OnSignal();
    // Closes the frame at a later turn of the event loop; depth: the loop depth of the turn
    // before (-1: none yet).
    void CloseLater(int depth);

    const QPointer<CMainFrame>* frame_;
    std::unique_ptr<QSocketNotifier> notifier_;
    void (*previousTerm_)(int) = nullptr;
    void (*previousInt_)(int) = nullptr;
    void (*previousHup_)(int) = nullptr;
    bool stopping_ = false;
    bool closePending_ = false;
    plat::iMessageBoxHandler* boxes_ = nullptr;
    plat::iModalRunner* dialogs_ = nullptr;
    plat::iMenuHandler* menus_ = nullptr;
};
