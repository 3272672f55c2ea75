#pragma once
// The message-box handler and the modal runner of a Qt program. Built on the user-interface
// thread after the application object; each installs itself while it lives.
// - A message box is a QMessageBox with the buttons and icon of its flags, run with exec on the
//   user-interface thread. Asked from another thread, no box is shown (a worker never waits
//   for the user) and the answer is the cautious one (DefaultAnswer).
// - A modal dialog runs with QDialog::exec (user-interface thread only; from another thread
//   the dialog is not run and the answer is IDCANCEL); a rejected dialog answers IDCANCEL.
// - Boxes and dialogs get the program's dialog frame first (UseDialogFrame).
// - EndModalWindows ends what is open of them (and of popup menus) at once, as a Cancel would.
#include <Qt>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"

class QWidget;

namespace plat {

// The title bar of the program's dialogs: a title and a close button, no minimise or maximise
// button. A dialog that asks for a maximise button of its own (the print preview, which is
// resizable and starts maximised) keeps its flags.
inline constexpr Qt::WindowFlags kDialogFrameFlags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint;
// Gives the dialog (a top-level window not shown yet) that title bar; its other flags stay.
void UseDialogFrame(QWidget& dialog);

// Ends every popup (a menu's run then answers no command) and every modal window, the topmost
// first, as a Cancel does: a dialog is rejected (a box then gives the cautious answer of
// DefaultAnswer, a modal run IDCANCEL), another window closed, and one that stays open after
// that is hidden. Their nested event loops return once control is back in them. Returns how
// many were ended. User-interface thread.
int EndModalWindows();

class QtMessageBoxHandler final : public iMessageBoxHandler {
public:
    QtMessageBoxHandler();
    ~QtMessageBoxHandler();
    QtMessageBoxHandler(const QtMessageBoxHandler&) = delete;
    QtMessageBoxHandler& operator=(const QtMessageBoxHandler&) = delete;

    int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override;

private:
    iMessageBoxHandler* previous_;
};

class QtModalRunner final : public iModalRunner {
public:
    QtModalRunner();
    ~QtModalRunner();
    QtModalRunner(const QtModalRunner&) = delete;
    QtModalRunner& operator=(const QtModalRunner&) = delete;

    int RunModal(QDialog& dialog) override;

private:
    iModalRunner* previous_;
};

}  // namespace plat
