#pragma once
#include <typeinfo>

#if defined(PLATFORM_RT_BUILD)
#define PLATFORM_RT_API __attribute__((visibility("default")))
#else
#define PLATFORM_RT_API __attribute__((visibility("default")))
#endif

// Interfaces between modules, and how dynamic_cast and catch work across them.
//
// Modules are loaded with RTLD_LOCAL, and each links the foundation and its other static
// libraries with --exclude-libs,ALL (cmake/Varnel.cmake); a rule plug-in exports nothing but
// its entry points (cmake/rule_plugin.map). A header-only contract (the interfaces of
// interfaces/, iMsg, iTask, iBusHost, iLog, iTivolkProxy, EventRecord, the shell's stores
// iMapStore and iSampleStore, the runners of platform/runtime) has no key function and no
// shared object that owns it, so every module that uses it emits its own copy of its vtable and
// type information, hidden in that module: VARNEL_INTERFACE gives it no visibility of its own,
// and the default (-fvisibility=hidden) holds, also where the copy comes from a shared object's
// own sources (a page class that derives from iMsg in libSorvane.so) rather than from a static
// library that --exclude-libs hides. The same holds for iEngine and iRule, whose bodies are
// compiled into each module (rule_interface: iRule's default bodies keep the module's own
// pointers). Casts and catches between modules still match, because the C++ library compares
// type information by its mangled name, not by address (type names are not merged on this
// platform, checked below); only a type with internal linkage (an anonymous namespace) is
// compared by address, and such a type never crosses a module.
// platform/tests/test_cross_module.cpp proves both forms; scripts/check_exports.py checks that
// no module exports a contract's type information.
//
// VARNEL_INTERFACE marks a class as such a contract. A class that one shared library owns (the
// page library's template base, the classes a library exports) follows the other form: the
// library's own export macro on the class, its key function defined in a source compiled into
// that shared library itself (not into a static library that --exclude-libs hides), and every
// module that uses it links that library, so the vtable and type information exist once in the
// process.
#define VARNEL_INTERFACE

#if __GXX_MERGED_TYPEINFO_NAMES
#error "Interfaces between modules need type information compared by name (see above)."
#endif
