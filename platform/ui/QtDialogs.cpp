/*
 * Shows message boxes and modal dialogs with Qt and gives them a common title bar.
 * QtMessageBoxHandler and QtModalRunner install themselves when built and put the former handler
 * or runner back when destroyed. Both check the thread before touching a widget and otherwise
 * answer at once. EndModalWindows acts from outside, on windows whose nested exec loops may still
 * be running.
 */
#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace plat {

namespace {

// Without an application object this is false, so boxes then get the default answer and dialogs
// are not run.
bool OnUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int ShowBox(const QString& text, const QString& caption, unsigned type) {
    QMessageBox box;
    UseDialogFrame(box);
    box.setWindowTitle(caption.isEmpty() ? QCoreApplication::applicationName() : caption);
    box.setText(text);
    // The icon is a number held in bits 4 to 7 and the button set one in bits 0 to 3, so each is
    // masked out and compared whole, not tested bit by bit.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (type & 0xF) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        // Reached when the box ends without one of its buttons, as when EndModalWindows rejects
        // it.
        default:
            return DefaultAnswer(type);
    }
}

}  // namespace

void UseDialogFrame(QWidget& dialog) {
    const Qt::WindowFlags flags = dialog.windowFlags();
    if (flags & Qt::WindowMaximizeButtonHint)
        return;
    const Qt::WindowFlags framed = (flags & ~Qt::WindowMinMaxButtonsHint) | kDialogFrameFlags;
    // setWindowFlags hides a widget that is already shown, so it is called only when something
    // changes.
    if (framed != flags)
        dialog.setWindowFlags(framed);
}

int EndModalWindows() {
    // Each pass ends one window, which is then neither a popup nor modal any more; the bound
    // only guards against windows that open others as they end.
    constexpr int kMaxPasses = 64;
    int ended = 0;
    for (; ended < kMaxPasses; ++ended) {
        // Popups come first because an open menu lies above the modal window it was opened from.
        QWidget* top = QApplication::activePopupWidget();
        if (!top)
            top = QApplication::activeModalWidget();
        if (!top)
            break;
        // Ending a window may delete it, for instance with WA_DeleteOnClose; the guarded pointer
        // then turns null.
        QPointer<QWidget> window(top);
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
        // A window may refuse to close. Hiding it lets the next pass find the one beneath.
        if (window && window->isVisible())
            window->hide();
    }
    return ended;
}

QtMessageBoxHandler::QtMessageBoxHandler() : previous_(SetMessageBoxHandler(this)) {}

QtMessageBoxHandler::~QtMessageBoxHandler() {
    // Nested handlers must end in reverse order of creation, or this could reinstall one that is
    // already destroyed.
    SetMessageBoxHandler(previous_);
}

int QtMessageBoxHandler::Show(const std::wstring& text, const std::wstring& caption,
                              unsigned type) {
    const QString qtext = QString::fromStdWString(text);
    const QString qcaption = QString::fromStdWString(caption);
    if (OnUiThread())
        return ShowBox(qtext, qcaption, type);
    // Another thread is never made to wait for the user: nobody is asked.
    return DefaultAnswer(type);
}

QtModalRunner::QtModalRunner() : previous_(SetModalRunner(this)) {}

QtModalRunner::~QtModalRunner() {
    SetModalRunner(previous_);
}

int QtModalRunner::RunModal(QDialog& dialog) {
    if (!OnUiThread())
        return IDCANCEL;
    UseDialogFrame(dialog);
    const int result = dialog.exec();
    // Any other result passes through unchanged: a dialog ended with done(7) answers 7.
    return result == QDialog::Rejected ? IDCANCEL : result;
}

}  // namespace plat
