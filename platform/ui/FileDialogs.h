#pragma once
// Every file dialog of the program (the export of a sheet, rule files out and in) opens in the
// same folder: the folder of the file last chosen in any of them, kept in the program's
// settings file (platform/base/SettingsFile.h, value kLastFolderKey) so that it outlives the
// run; the first time, or when that folder is gone, the user's documents folder
// (QStandardPaths::DocumentsLocation), or the home folder when there is none. Never the
// working folder the program was started from.
//
// Threads: user-interface thread (the dialog; the settings file through QSettings).
#include <QString>

class QFileDialog;

namespace plat {

inline constexpr const char* kLastFolderKey = "lastFolder";
// A stored folder longer than this is not a folder of this system: it is ignored.
inline constexpr qsizetype kMaxFolderLength = 4096;

// The folder the next file dialog opens in (absolute, existing).
QString FileDialogFolder();
// Keeps the folder of the chosen file (absolute path) as the last folder; false when the
// settings file cannot be written.
bool KeepFileDialogFolder(const QString& chosenFile);

// Opens the dialog in FileDialogFolder() with proposedName (a bare name) selected when given,
// runs it through the modal runner (platform/runtime/ModalDialog.h) and, when it ends with IDOK
// and a file chosen, keeps that file's folder. Returns the runner's answer.
int RunFileDialog(QFileDialog& dialog, const QString& proposedName = QString());

}  // namespace plat
