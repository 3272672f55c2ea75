/*
 * Asks the desktop's file manager over the session bus to select a file, and falls back to opening
 * the containing folder. ShowFile settles a missing bus or file manager before it sends anything;
 * an error reply arrives later, in the watcher's handler, when ShowFile has already returned true.
 * Construction and destruction swap the registered shower, so nested instances must end in reverse
 * order.
 */
#include "platform/ui/QtFileShower.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

namespace plat {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";
constexpr int kCallTimeoutMs = 5000;

bool OpenFolder(const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

// Whether the bus has a file manager: one running, or one the bus starts on a call.
bool FileManagerOnBus(const QDBusConnection& bus) {
    const QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    const QDBusReply<bool> running = names->isServiceRegistered(kService);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

}  // namespace

QString FileUri(const std::wstring& path) {
    // FullyEncoded matters for characters with a meaning in URIs: a "#" in a file name becomes %23
    // instead of starting a fragment.
    return QUrl::fromLocalFile(QString::fromStdWString(path)).toString(QUrl::FullyEncoded);
}

QtFileShower::QtFileShower() : previous_(SetFileShower(this)) {}

QtFileShower::~QtFileShower() {
    SetFileShower(previous_);
}

bool QtFileShower::ShowFile(const std::wstring& path) {
    const QString file = QString::fromStdWString(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !FileManagerOnBus(bus))
        return OpenFolder(file);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "ShowItems");
    call << QStringList{FileUri(path)} << QString();
    // The application owns the watcher and the handler holds its own copy of the path, so the
    // reply may come after this shower is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [file](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             OpenFolder(file);
                         done->deleteLater();
                     });
    // The outcome is still open here: if the fallback in the handler fails as well, the caller is
    // not told.
    return true;
}

}  // namespace plat
