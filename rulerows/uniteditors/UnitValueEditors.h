#pragma once
// How the unit editors edit a number: a unit's rate (a positive rational value) and a unit's
// range of values (a positive rational range). Each editor edits the value in place and answers
// true when the user accepted it (false leaves the value as it was). A missing editor disables
// the button that would use it.
#include <functional>

#include "numkinds/YLS.h"
#include "numkinds/YLSRange.h"
#include "rulerows/uniteditors/UnitEditorsApi.h"

class QWidget;

struct UnitValueEditors {
    std::function<bool(QWidget* parent, YLS& rate)> editRate;
    std::function<bool(QWidget* parent, YLSRange& range)> editRange;
};

// The editors' default: the number-kind dialogs of libLumdar.so, run through the modal runner
// (platform/runtime/ModalDialog.h): the rate with the value dialog CZYLSValueDlg, the range with
// the positive rational settings dialog CLumdarDlg (mode 4, every kind).
UNIT_EDITORS_API UnitValueEditors LumdarValueEditors();
