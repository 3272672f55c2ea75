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

// SIGTERM and SIGINT end the program as a close of its window does, with the whole exit
// sequence, but without a question (CMainFrame::CloseWithoutQuestion): nobody may be there to
// answer. The handlers only write to a pipe that the user-interface thread reads. While it
// lives the object holds both signals; it gives the earlier handlers back when it goes.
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
    std::unique_ptr<QSocketNotifier> notifier_;
    void (*previousTerm_)(int) = nullptr;
    void (*previousInt_)(int) = nullptr;
};
