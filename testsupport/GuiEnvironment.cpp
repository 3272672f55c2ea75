// Test programs that draw, measure text or make widgets: one QApplication for the program,
// offscreen unless QT_QPA_PLATFORM says otherwise, with the project's font aliases so that
// "宋体" and "Arial" resolve to the installed fonts. It is made before the tests and deleted
// after them, so that what Qt and fontconfig hold is freed before the leak check.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace {

class GuiEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("FONTCONFIG_FILE", VARNEL_SOURCE_DIR "/page/fonts/fonts.conf", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[16] = "varnel_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

::testing::Environment* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
