/*
 * Answers virtual-key queries from Qt's global input state, holding nothing but the handler it
 * replaced, which its destructor puts back.
 */
#include "platform/ui/QtInputState.h"

#include <QGuiApplication>

namespace plat {

QtInputState::QtInputState() : previous_(SetInputStateHandler(this)) {}

QtInputState::~QtInputState() {
    SetInputStateHandler(previous_);
}

bool QtInputState::IsKeyDown(int virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
            // Modifiers are queried from the window system at the time of the call, while
            // mouseButtons gives the state as of the events Qt has processed.
            return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        case VK_CONTROL:
            return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        case VK_MENU:
            return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
        case VK_LBUTTON:
            return QGuiApplication::mouseButtons() & Qt::LeftButton;
        case VK_RBUTTON:
            return QGuiApplication::mouseButtons() & Qt::RightButton;
        case VK_MBUTTON:
            return QGuiApplication::mouseButtons() & Qt::MiddleButton;
        default:
            // Other keys read as up, even while they are held.
            return false;
    }
}

}  // namespace plat
