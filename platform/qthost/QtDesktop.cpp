/*
 * Serves clipboard and DPI requests through Qt, touching Qt's objects only on the thread that
 * built the provider. ReadDpi stores each good reading in an atomic, which is all that other
 * threads get to see.
 */
#include "platform/qthost/QtDesktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

QtDesktop::QtDesktop(iTivolkProxy* service) : service_(service), thread_(QThread::currentThread()) {
    // Read before installing, so that a call from another thread already finds a value.
    ReadDpi();
    if (service_)
        service_->SetDesktop(this);
}

QtDesktop::~QtDesktop() {
    if (service_)
        service_->SetDesktop(nullptr);
}

bool QtDesktop::OnOwnThread() const {
    // The cast also fails for a plain QCoreApplication, which has no clipboard or screens.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == thread_;
}

bool QtDesktop::SetClipboardText(const std::wstring& text) {
    if (!OnOwnThread())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setText(QString::fromStdWString(text));
    return true;
}

std::wstring QtDesktop::GetClipboardText() {
    if (!OnOwnThread())
        return {};
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdWString() : std::wstring();
}

int QtDesktop::ScreenDpi() {
    return OnOwnThread() ? ReadDpi() : dpi_.load();
}

int QtDesktop::ReadDpi() {
    if (!OnOwnThread())
        return dpi_.load();
    QScreen* screen = QGuiApplication::screenAt(QPoint(1, 1));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // Logical DPI times the scale: 96 at a ratio of 1.5 gives 144.
        const int dpi = qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
        if (dpi > 0)
            dpi_.store(dpi);
    }
    return dpi_.load();
}
