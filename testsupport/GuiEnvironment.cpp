// Test programs that draw, measure text or make widgets: one QApplication for the program,
// offscreen unless QT_QPA_PLATFORM says otherwise, with the project's font aliases so that
// "宋体" and "Arial" resolve to the installed fonts. It is made before the tests and deleted
// after them, so that what Qt and fontconfig hold is freed before the leak check. What Qt's
// own widgets remember in the user's settings (the file dialog's folder and history, in
// QtProject.conf) goes to a temporary folder of the test program's own, removed at the end;
// so does the runtime folder that Qt makes below the system's temporary folder
// (runtime-<user>) when XDG_RUNTIME_DIR is not set, and the program's settings file (the file
// dialogs' last folder, the window's geometry) unless a test points XDG_CONFIG_HOME elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <cstdlib>
#include <memory>

#include "testsupport/TempDir.h"

namespace {

class GuiEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", VARNEL_SOURCE_DIR "/page/fonts/fonts.conf", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // mkdtemp makes the folder private to the user, as a runtime folder must be.
        temp_ = std::make_unique<TempDir>("varnel_qt_");
        setenv("XDG_RUNTIME_DIR", temp_->path().c_str(), 0);
        setenv("XDG_CONFIG_HOME", (temp_->path() / "config").c_str(), 1);
        const QString settings = QString::fromStdString((temp_->path() / "settings").string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        temp_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "varnel_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
    std::unique_ptr<TempDir> temp_;
};

::testing::Environment* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
