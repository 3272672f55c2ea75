/*
 * Hands dialogs to the runner in an atomic pointer; the pointer is not owned, so runners must
 * outlive their use.
 */
#include "platform/runtime/ModalDialog.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<iModalRunner*> g_runner{nullptr};
}

iModalRunner* SetModalRunner(iModalRunner* runner) {
    return g_runner.exchange(runner);
}

int RunModal(QDialog& dialog) {
    iModalRunner* runner = g_runner.load();
    return runner ? runner->RunModal(dialog) : IDCANCEL;
}

}  // namespace plat
