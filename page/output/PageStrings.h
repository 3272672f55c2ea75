#pragma once
// The string table of the page library's bar buttons: each text is "description\ntooltip";
// a button's tooltip is the part after the first line feed.
#include <string>

#include "page/paint/SorvaneApi.h"

// The text with that id; "" when the table has none.
SORVANE_API std::wstring LoadPageString(int id);
// The part of the text after its first line feed; "" when there is none.
SORVANE_API std::wstring PageToolTipText(int id);
