/*
 * Loads Qt's translation file and installs it, or reports the failure on stderr and leaves the
 * application as it was.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace plat {

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // Installing is tried only after a successful load; failure of either step ends in the same
    // message and null.
    if (!translator->load(QString::fromLatin1(kQtTranslation), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        std::fprintf(stderr, "Qt's translation %s is missing in %s\n", kQtTranslation,
                     folder.toLocal8Bit().constData());
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace plat
