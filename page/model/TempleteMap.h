#pragma once
// The template map: one process-wide map from template name (compared exactly, case
// included) to the template registered under it. The first template registered under a name
// stays; the map does not own templates (the page model and the plug-ins' rule panels do),
// and a template leaves the map when it is destroyed. User-interface thread only.
#include <string>

#include "page/paint/SorvaneApi.h"

class CellBaseTemplete;

// Registers the template under GetTempleteName() unless the name is taken (or it is null).
SORVANE_API void Add2TempleteMap(CellBaseTemplete* templete);
// The template of exactly that name, or null.
SORVANE_API CellBaseTemplete* FindTemplete(const std::wstring& name);
// Calls OnSysColorChange on every registered template, in name order.
SORVANE_API void BroadcastSysColorChange();
