/*
 * Passes printf-style lines to a logger object that is fetched from a shared library on first
 * need. The level functions pack their arguments and ask GetLogInstance(1) for the logger; a null
 * answer drops the line. The pointer is atomic, so once it is set a line costs no lock, while
 * loading, failure and release are serialised by g_mutex.
 */
#include "foundation/bindings/LogBinding.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "foundation/dirs/ProgramDir.h"
#include "platform/base/ModuleLoader.h"

namespace {

std::mutex g_mutex;  // worker threads may log first
void* g_library = nullptr;
std::atomic<iLog*> g_log{nullptr};
bool g_failed = false;  // under g_mutex: the logger could not be had; reported, not tried again

void LogNarrow(const wchar_t* level, const char* format, va_list args) {
    if (iLog* log = GetLogInstance(1))
        log->LogA(level, format, args);
}

}  // namespace

iLog* GetLogInstance(int flag) {
    if (flag == 0) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Clearing the failure along with the pointer lets the next call with a nonzero flag load
        // the library afresh.
        g_log.store(nullptr);
        g_failed = false;
        if (g_library) {
            plat::ReleaseModule(g_library);
            g_library = nullptr;
        }
        return nullptr;
    }
    if (iLog* log = g_log.load(std::memory_order_acquire))
        return log;
    const wchar_t* error = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Another thread may have finished the load while this one waited for the lock.
        if (iLog* log = g_log.load(std::memory_order_acquire))
            return log;
        if (g_failed)
            return nullptr;  // reported once: every later line is dropped quietly
        if (!g_library) {
            g_library = plat::LoadModule(ProgramDir() + "libFossan.so");
        }
        auto getLogPtr = plat::ModuleEntryAs<GetLogPtrFn>(g_library, "GetLogPtr");
        if (!g_library) {
            error = L"Load Fossan.dll failed!";
        } else if (!getLogPtr) {
            error = L"GetProcAddress failed!";
        } else {
            iLog* log = getLogPtr();
            // A null from GetLogPtr is stored as it is and does not count as a failure, so the
            // next call asks the library again.
            g_log.store(log, std::memory_order_release);
            return log;
        }
        g_failed = true;
    }
    // Shown without the lock: the box may wait for the user-interface thread.
    plat::ShowModuleError(error);
    return nullptr;
}

void SetLogInstance(iLog* log) {
    // Does not touch g_failed or g_library: after null is set, the next line follows the loading
    // path again.
    g_log.store(log, std::memory_order_release);
}

void LogDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogNarrow(L"Debug", format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogNarrow(L"Error", format, args);
    va_end(args);
}

void LogFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogNarrow(L"Fatal", format, args);
    va_end(args);
}

void LogErrorW(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    if (iLog* log = GetLogInstance(1))
        log->LogW(L"Error", format, args);
    va_end(args);
}

void LogDiagnostic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vfprintf uses up the list it is given, so standard error gets a copy and the logger the
    // original.
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(stderr, format, copy);
    std::fputc('\n', stderr);
    va_end(copy);
    LogNarrow(L"Error", format, args);
    va_end(args);
}
