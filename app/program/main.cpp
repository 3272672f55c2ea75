// Varnel: one program per data folder; the main frame until its window closes.
//   Varnel [--port=N]   N: the service's port (3825 unless given)
// SIGTERM, SIGINT and SIGHUP close the main window with the whole exit sequence, without a
// question, also while a box or dialog is open (it ends as its Cancel would). SIGXFSZ is
// ignored: a write beyond the file size limit (ulimit -f) fails with EFBIG as any failed write
// does (the exit's backup says so at the next start) instead of ending the program half way.
#include <QApplication>
#include <QPointer>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/program/MainFrame.h"
#include "app/program/ProgramInstance.h"
#include "app/shell/ShellRegistry.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "platform/runtime/MessageBox.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtFileShower.h"
#include "platform/ui/QtIconTheme.h"
#include "platform/ui/QtInputState.h"
#include "platform/ui/QtMenuHandler.h"
#include "platform/ui/QtTranslations.h"

namespace {

bool ReadPort(int argc, char** argv, MainFrameOptions& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--port=", 7) != 0)
            continue;
        char* end = nullptr;
        const long port = std::strtol(argv[i] + 7, &end, 10);
        if (!end || *end != 0 || port < 1 || port > 65535) {
            std::fprintf(stderr, "Varnel: %s is not a port\n", argv[i]);
            return false;
        }
        options.port = static_cast<uint16_t>(port);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGXFSZ, SIG_IGN);
    MainFrameOptions options;
    if (!ReadPort(argc, argv, options))
        return 2;
    const std::string dir = ProgramDir();
    // The sheets' Windows font names resolve to the installed fonts through the program
    // folder's alias file.
    if (std::filesystem::exists(dir + "fonts.conf"))
        setenv("FONTCONFIG_FILE", (dir + "fonts.conf").c_str(), 0);

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    plat::InstallQtTranslations(app);
    plat::InstallIconTheme();
    plat::QtMessageBoxHandler boxes;
    plat::QtModalRunner dialogs;
    plat::QtMenuHandler menus;
    plat::QtInputState input;
    plat::QtFileShower files;

    QPointer<CMainFrame> frame;
    std::unique_ptr<SingleInstance> instance;
    if (!StartProgramInstance(instance, &frame))
        return 0;
    // Before anything reads the settings file (never by a start that found another running:
    // the file is that program's). A stand-in, when the file is refused and stays, keeps the
    // run's settings until the window is gone.
    const auto settingsStandIn = ShellRegistry::CheckAtStart();

    // Every later step needs the service library; its binding has told the user why it could
    // not be loaded.
    if (!GetTivolkPtr())
        return 1;

    // A signal during the start ends the run once the event loop runs.
    TerminationSignals endOnSignal(&frame);
    auto window = std::make_unique<CMainFrame>(options);
    frame = window.get();
    window->ShowAtStart();
    const int result = app.exec();
    frame = nullptr;
    window.reset();
    return result;
}
