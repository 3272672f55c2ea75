#pragma once
// How the unit editors edit a number: a unit's rate (a positive rational value) and a unit's
// range of values (a positive rational range). The library that holds the number-kind dialogs
// supplies them; each edits the value in place and answers true when the user accepted it
// (false leaves the value as it was). A missing editor disables the button that would use it.
#include <functional>

#include "numkinds/YLS.h"
#include "numkinds/YLSRange.h"

class QWidget;

struct UnitValueEditors {
    std::function<bool(QWidget* parent, YLS& rate)> editRate;
    std::function<bool(QWidget* parent, YLSRange& range)> editRange;
};
