// Compiled into every Qt program and test program (not into a library: the sanitizer looks
// the functions up in the executable), so that they apply however the program is started: by
// ctest, by a script, or by hand as the documentation shows.
//
// What ThreadSanitizer cannot see, and so reports as races that are none:
// - Qt is not built with the sanitizer. Its image conversions and scaling run on Qt's global
//   thread pool, and the sanitizer sees that work only through the allocator and C library
//   calls it makes, without the synchronisation behind them. The library calls made from Qt's
//   own libraries are ignored; every access of this project's code stays checked.
// - Nor is GLib. Every thread of Qt's pool (the raster paint engine starts them for large
//   fills) runs Qt's GLib event dispatcher, whose main context comes from GLib's slice
//   allocator. The allocator's threads share its pages under a mutex of its own, a futex the
//   sanitizer cannot see; a page that one pool thread allocated and another frees when its
//   last piece comes back is reported as a race of free against posix_memalign, both called
//   from libglib, with no frame of this project on either side. It shows when a test runs
//   long, as on a loaded machine: the allocator gives pieces back to their pages only after
//   they have lain unused for seconds. Races whose access is a library call made from GLib
//   are ignored; this project never calls GLib.
// - The thread-local data of modules loaded with dlopen (the rule plug-ins) lives in blocks
//   that the C library allocates when a thread first uses it and frees, under its own locks,
//   when another thread reuses the ended thread's stack.
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "race:libglib-2.0.so.0\n"
           "race:_dl_deallocate_tls\n";
}
#endif

// What LeakSanitizer reports that is none of this project's: under a display (the xcb platform
// of xvfb-run or a desktop; the tests' offscreen platform never gets there) Qt's desktop
// integration opens a connection to the session bus through libdbus-1, which keeps a buffer of
// 1,032 bytes that it never frees before the process ends; the report holds no frame of ours.
// Only leaks allocated from libdbus-1 are ignored; every allocation of this project's code stays
// checked.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so.3\n";
}
#endif
