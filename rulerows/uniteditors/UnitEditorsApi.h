#pragma once
// The classes of the unit editors that the row-editor library exports to the unit conversion
// rule. Marked here so that, compiled into the shared library, they are exported from it.
#define UNIT_EDITORS_API __attribute__((visibility("default")))
