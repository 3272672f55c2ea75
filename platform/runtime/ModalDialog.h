#pragma once
// Modal runs of dialogs go through one replaceable runner, as message boxes do: the program
// installs one that runs the dialog's own event loop (QDialog::exec) on the user-interface
// thread; tests install a stand-in that edits the dialog's controls, presses its buttons and
// answers, so no test blocks. Without a runner nobody can be asked: the dialog is not shown and
// the answer is IDCANCEL, so the caller changes nothing.
//
// A dialog ends with the result it gives QDialog::done (IDOK, IDCANCEL of MessageBox.h, or its
// own code); the runner returns that result.
#include <functional>
#include <utility>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/PlatformRt.h"

class QDialog;

namespace plat {

class VARNEL_INTERFACE iModalRunner {
public:
    virtual int RunModal(QDialog& dialog) = 0;

protected:
    ~iModalRunner() = default;
};

// Installs the runner (null: none); returns the previous one.
PLATFORM_RT_API iModalRunner* SetModalRunner(iModalRunner* runner);
// Runs the dialog modally through the runner; IDCANCEL without one.
PLATFORM_RT_API int RunModal(QDialog& dialog);

// Runs each dialog through the given function; installs itself while it lives. For the thread
// that runs the dialogs (the test's own).
class ModalRunnerStub final : public iModalRunner {
public:
    using Body = std::function<int(QDialog&)>;

    explicit ModalRunnerStub(Body body) : body_(std::move(body)) {
        previous_ = SetModalRunner(this);
    }
    ~ModalRunnerStub() { SetModalRunner(previous_); }
    ModalRunnerStub(const ModalRunnerStub&) = delete;
    ModalRunnerStub& operator=(const ModalRunnerStub&) = delete;

    int RunModal(QDialog& dialog) override {
        ++runs_;
        return body_(dialog);
    }
    int Runs() const { return runs_; }

private:
    Body body_;
    int runs_ = 0;
    iModalRunner* previous_ = nullptr;
};

}  // namespace plat
