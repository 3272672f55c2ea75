#pragma once
// The classes that the row-editor library libTessik.so exports to the rule plug-ins and the
// rule-row library. They are compiled into the library itself (not into a static library that
// the link hides), and each has its key function (the destructor) there, so their code and
// type information exist once in the process.
#define TESSIK_API __attribute__((visibility("default")))
