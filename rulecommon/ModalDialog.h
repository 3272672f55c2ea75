#pragma once
// The modal run of the rule dialogs. Every dialog of the rule library and of the rule plug-ins
// runs modally through RunDialog, never through QDialog::exec directly: the program runs it
// with exec, a test installs a runner that drives the dialog's controls and ends it (or leaves
// it open, which counts as cancelled) without an event loop.
//
// The runner is the process's one (it lives in libOstrel.so); user-interface thread only.
#include <functional>

#include "rulecommon/OstrelApi.h"

class QDialog;

// Runs the dialog until it ends.
using DialogRunner = std::function<void(QDialog& dialog)>;

// Installs the runner (an empty one: back to exec); returns the previous one.
OSTREL_API DialogRunner SetDialogRunner(DialogRunner runner);

// Runs the dialog modally: IDOK when it ended accepted, else IDCANCEL.
OSTREL_API int RunDialog(QDialog& dialog);

// Installs a runner for its lifetime and puts the previous one back.
class OSTREL_API ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(DialogRunner runner);
    ~ScopedDialogRunner();
    ScopedDialogRunner(const ScopedDialogRunner&) = delete;
    ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;

private:
    DialogRunner previous_;
};
