/*
 * Chooses the folder a file dialog starts in and remembers the one the user picked. RunFileDialog
 * ties the two together: it reads the stored folder before the dialog runs and writes the new one
 * only after an accepted choice. The settings file is opened anew for each read or write, so no
 * state is held here between calls.
 */
#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

#include "platform/base/SettingsFile.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/settings/ProgramSettings.h"

namespace plat {

namespace {

QString SettingsFile() {
    return QString::fromStdString(SettingsFileName());
}

// Applied both before storing and after reading, since a stored folder may have been removed or
// edited meanwhile. The cheap tests on the text come first, so the disk is asked only about a
// plausible path.
bool IsFolder(const QString& path) {
    return !path.isEmpty() && path.size() <= kMaxFolderLength && QDir::isAbsolutePath(path) &&
           QFileInfo(path).isDir();
}

}  // namespace

QString FileDialogFolder() {
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    const QVariant stored = settings.value(QString::fromLatin1(kLastFolderKey));
    // A missing value has no type and fails here too, which leads on to the documents folder.
    if (stored.typeId() == QMetaType::QString) {
        const QString last = stored.toString();
        if (IsFolder(last))
            return QDir::cleanPath(last);
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (IsFolder(documents))
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

bool KeepFileDialogFolder(const QString& chosenFile) {
    const QString folder = QFileInfo(chosenFile).absolutePath();
    if (!IsFolder(folder))
        return false;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kLastFolderKey), folder);
    return SaveSettings(settings);
}

int RunFileDialog(QFileDialog& dialog, const QString& proposedName) {
    // The folder is set first because a bare proposed name is taken relative to the dialog's
    // current folder.
    dialog.setDirectory(FileDialogFolder());
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    const int answer = RunModal(dialog);
    if (answer == IDOK) {
        const QStringList chosen = dialog.selectedFiles();
        // Nothing is lost but a convenience: said on standard error (this layer has no log).
        if (!chosen.isEmpty() && !chosen.front().isEmpty() && !KeepFileDialogFolder(chosen.front()))
            std::fprintf(stderr, "The folder of %s is not kept in the settings file %s\n",
                         chosen.front().toUtf8().constData(), SettingsFileName().c_str());
    }
    return answer;
}

}  // namespace plat
