#pragma once
// The export macro of the page and cell library: the classes and functions marked with it are
// the library's interface to the program and every rule plug-in. Their type information and
// out-of-line members (each exported class has its key function in the library) exist once,
// in libSorvane.so.
#define SORVANE_API __attribute__((visibility("default")))
