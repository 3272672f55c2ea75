#pragma once
// The one string conversion that the page library adds to the node tree's: a wide text to a
// narrow text in a code page (0 and 65001 are UTF-8, the system's ANSI code page here; other
// code pages, such as 936, go through the service library). Without the service a text in
// another code page converts to "".
#include <string>

#include "page/paint/SorvaneApi.h"

SORVANE_API std::string WideToCodePage(const std::wstring& text, unsigned codePage);
