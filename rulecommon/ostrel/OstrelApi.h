#pragma once
// The classes and functions that the rule library libOstrel.so exports to the program and the
// rule plug-ins. They are compiled into the library itself (not into a static library that the
// link hides), so their code and type information exist once in the process.
#define OSTREL_API __attribute__((visibility("default")))
