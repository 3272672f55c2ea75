#pragma once
// The classes that the rule-row library libLumdar.so exports to the rule plug-ins. They are
// compiled into the library itself (not into a static library that the link hides), and each
// has its key function (the destructor) there, so their code and type information exist once
// in the process.
#define LUMDAR_API __attribute__((visibility("default")))
