#pragma once
// One QApplication for a test program of widgets, made before its tests (on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise) and deleted after them, so that what Qt and
// fontconfig hold is freed before the leak check. Register it once per test program:
//   ::testing::Environment* const g_widgets =
//       ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

class WidgetEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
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
