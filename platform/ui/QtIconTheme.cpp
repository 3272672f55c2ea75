/*
 * Extends Qt's icon search path and makes sure that a theme name is set, so that later theme
 * lookups have somewhere to look.
 */
#include "platform/ui/QtIconTheme.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

namespace plat {

void InstallIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataFolders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString& folder : dataFolders) {
        // Skipping known folders lets the function run repeatedly; new ones go last, behind the
        // paths Qt already had.
        if (!paths.contains(folder))
            paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString fallback = QString::fromLatin1(kFallbackIconTheme);
    QIcon::setFallbackThemeName(fallback);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(fallback);
}

}  // namespace plat
