#include "platform/ui/QtFileShower.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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

void OpenFolder(const QString& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace

QString FileUri(const std::wstring& path) {
    return QUrl::fromLocalFile(QString::fromStdWString(path)).toString(QUrl::FullyEncoded);
}

QtFileShower::QtFileShower() : previous_(SetFileShower(this)) {}

QtFileShower::~QtFileShower() {
    SetFileShower(previous_);
}

void QtFileShower::ShowFile(const std::wstring& path) {
    const QString file = QString::fromStdWString(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "ShowItems");
    call << QStringList{FileUri(path)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [file](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             OpenFolder(file);
                         done->deleteLater();
                     });
}

}  // namespace plat
