#pragma once
// Helpers of the unit editors' tests.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "testsupport/NoticeRecorder.h"

// The control of the window by its id (its object name), or null.
template <class Control>
Control* ControlOf(const QWidget& window, int id) {
    return window.findChild<Control*>(QString::number(id));
}

// Clicks the button of the window with that id; false when there is none.
inline bool Click(const QWidget& window, int id) {
    auto* button = ControlOf<QAbstractButton>(window, id);
    if (!button)
        return false;
    button->click();
    return true;
}

// Installs a NoticeRecorder as this module's service for the test's life.
class WithNotices : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override { SetTivolkPtr(nullptr); }
    std::vector<std::wstring> TakeNotices() {
        std::vector<std::wstring> notices;
        notices.swap(service_.notices);
        return notices;
    }
    NoticeRecorder service_;
};
