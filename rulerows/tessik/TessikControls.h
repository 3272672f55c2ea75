#pragma once
// How the row editors place their controls (not part of the library's interface): positions
// in dialog units of the dialog font, each control named by its id as text (DialogPlace.h).
#include <QString>
#include <string>

#include "rulecommon/ostrel/DialogPlace.h"

namespace tessik {

inline QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

}  // namespace tessik
