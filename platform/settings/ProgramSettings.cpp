#include "platform/settings/ProgramSettings.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace plat {

namespace {

constexpr qsizetype kLongestPath = 4096;  // units of a folder or a file's path
constexpr int kToolbars = 10;
constexpr qsizetype kLongestName = 64;       // a name's 32 characters in UTF-16 units
constexpr qsizetype kLongestCommands = 447;  // 64 ids of up to six digits, a space between two
constexpr qsizetype kLongestPlacement = 8192;

QString ToolbarGroup() {
    return QStringLiteral("Quorvex软件/");
}

// The longest text kept under the key; -1 when no text is kept there.
qsizetype LongestText(const QString& key) {
    if (key == u"path" || key == u"backup" || key == u"geometry" || key == u"lastFolder")
        return kLongestPath;
    const QString toolbar = ToolbarGroup() + QStringLiteral("UserToolbar-");
    if (!key.startsWith(toolbar) || key.size() < toolbar.size() + 2)
        return -1;
    const QChar index = key[toolbar.size()];
    if (index < u'0' || index >= QChar(u'0' + kToolbars))
        return -1;
    const QStringView field = QStringView(key).sliced(toolbar.size() + 1);
    if (field == u"/Name")
        return kLongestName;
    if (field == u"/Commands")
        return kLongestCommands;
    return -1;
}

// Whether the program keeps this value under this key (its whole path).
bool KeepsSetting(const QString& key, const QVariant& value) {
    if (key == ToolbarGroup() + QStringLiteral("ToolbarState"))
        return value.typeId() == QMetaType::QByteArray &&
               value.toByteArray().size() <= kLongestPlacement;
    const qsizetype longest = LongestText(key);
    return longest >= 0 && value.typeId() == QMetaType::QString &&
           value.toString().size() <= longest;
}

}  // namespace

bool SaveSettings(QSettings& settings) {
    const QString group = settings.group();
    while (!settings.group().isEmpty())
        settings.endGroup();
    QList<std::pair<QString, QVariant>> kept;
    bool foreign = false;
    for (const QString& key : settings.allKeys()) {
        QVariant value = settings.value(key);
        if (KeepsSetting(key, value))
            kept.emplace_back(key, std::move(value));
        else
            foreign = true;
    }
    // Removing one key would take the keys below it along ("a" takes "a/b"): the file is
    // emptied and what is kept set again.
    if (foreign) {
        settings.clear();
        for (const auto& [key, value] : kept)
            settings.setValue(key, value);
    }
    if (!group.isEmpty())
        settings.beginGroup(group);
    // The status keeps its first fault only: after a malformed line found in reading, it
    // cannot show whether the write failed.
    const bool readWell = settings.status() == QSettings::NoError;
    settings.sync();
    if (readWell)
        return settings.status() == QSettings::NoError;
    // A second object shares the first one's view of the file: it tries again what the first
    // could not write, and has a status of its own.
    const QSettings again(settings.fileName(), settings.format());
    return again.status() == QSettings::NoError;
}

}  // namespace plat
