#pragma once
// How the row editors place their controls (not part of the library's interface): positions
// in dialog units of the dialog font, each control named by its id as text.
#include <QString>
#include <QWidget>
#include <string>

#include "rulecommon/DialogUnits.h"

namespace tessik {

struct Place {
    int x;
    int y;
    int w;
    int h;
};

inline QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Puts the control at the place and names it by its id (0: no name).
template <class Control>
Control* Placed(Control* control, const DialogUnits& du, const Place& at, int id = 0) {
    control->setGeometry(du.Rect(at.x, at.y, at.w, at.h));
    if (id)
        control->setObjectName(QString::number(id));
    return control;
}

}  // namespace tessik
