#pragma once
// Helpers of the row editors' tests.
#include <QAbstractButton>
#include <QString>
#include <QWidget>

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
