#pragma once
// Placing the controls of a rule dialog or a row editor: each control sits at a
// rectangle given in dialog units of the dialog's font and is named by its control id, so that
// code and tests find it by id (findChild<T*>("8092")).
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>

#include "rulecommon/ostrel/DialogUnits.h"

// A rectangle in dialog units: left, top, width, height.
struct DialogPlace {
    int x, y, w, h;
};

// Puts the control at the place and names it by the id (0 leaves it unnamed).
template <class Control>
Control* PlaceControl(Control* control, const DialogUnits& du, const DialogPlace& at, int id = 0) {
    control->setGeometry(du.Rect(at.x, at.y, at.w, at.h));
    if (id)
        control->setObjectName(QString::number(id));
    return control;
}

// A sunken horizontal line in the parent at the place, named by the id (a panel's rule).
inline QFrame* PlaceLine(QWidget* parent, const DialogUnits& du, const DialogPlace& at,
                         int id = 0) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return PlaceControl(frame, du, at, id);
}

// A label showing the text in the parent at the place, named by the id.
inline QLabel* PlaceLabel(QWidget* parent, const DialogUnits& du, const std::wstring& text,
                          const DialogPlace& at, int id = 0) {
    return PlaceControl(new QLabel(QString::fromStdWString(text), parent), du, at, id);
}

// A push button showing the text in the parent at the place, named by the id.
inline QPushButton* PlaceButton(QWidget* parent, const DialogUnits& du, const std::wstring& text,
                                const DialogPlace& at, int id = 0) {
    return PlaceControl(new QPushButton(QString::fromStdWString(text), parent), du, at, id);
}
