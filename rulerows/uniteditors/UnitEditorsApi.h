#pragma once
// The classes of the unit editors that the row-editor library libLumdar.so exports to the unit
// conversion rule. Their sources are compiled into that library itself (not into a static
// library that the link hides), so they are exported as its own classes are (LUMDAR_API).
#include "rulerows/lumdar/LumdarApi.h"

#define UNIT_EDITORS_API LUMDAR_API
