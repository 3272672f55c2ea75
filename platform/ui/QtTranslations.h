#pragma once
// Qt's own texts in Chinese: the file and print dialogs, the standard buttons of message boxes
// and button boxes (OK, Cancel, Yes, No) speak the program's language. Qt's translations
// (kQtTranslation from Debian's qt6-translations-l10n) are loaded from Qt's translations
// folder once the application object exists. User-interface thread.
class QCoreApplication;
class QTranslator;

namespace plat {

inline constexpr const char* kQtTranslation = "qtbase_zh_CN";

// Installs the translation into the application; the translator belongs to the application.
// Null when the translation cannot be loaded (Qt's own texts then stay English).
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace plat
