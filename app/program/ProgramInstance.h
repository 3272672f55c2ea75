#pragma once
// The program's start as one instance per program folder (app/shell/SingleInstance.h): a
// later start's request reaches the first program on the instance's listener thread and is
// handed to the user-interface thread, where the main frame shows itself maximised and in
// front.
#include <QPointer>
#include <memory>

#include "app/shell/SingleInstance.h"

class CMainFrame;

// frame: the main frame once it exists (read on the user-interface thread; the caller keeps
// the pointer alive as long as the instance).
SingleInstance::Result AcquireProgramInstance(SingleInstance& instance,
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
