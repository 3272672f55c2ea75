// Entry point of the logger library.
#include "foundation/bindings/LogBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/dirs/UserDataDir.h"
#include "platform/runtime/MessageBox.h"
#include "services/fossan/Log.h"

#define FOSSAN_API __attribute__((visibility("default")))

namespace {

// log/ in the user's data folder; without a known home, beside the program (a log is never
// lost for want of a folder).
std::string LogFolder() {
    const std::string dir = UserDataDir();
    return (dir.empty() ? ProgramDir() : dir) + "log/";
}

// The process's one logger. It is never destroyed, so a line logged by any static object's
// destructor, however late, is still safe.
fossan::Log* TheLog() {
    static fossan::Log* const log = new fossan::Log(LogFolder());
    return log;
}

// A box that nobody could be asked is written to the log as "[caption] text".
void LogUnansweredBox(const wchar_t* caption, const wchar_t* text) {
    LogErrorW(L"[%ls] %ls", caption, text);
}

// Made when the library is loaded; at process end it writes the last line and stops the
// writer once the queue is written. Later lines are written by their callers.
struct Lifetime {
    Lifetime() {
        SetLogInstance(TheLog());  // this module's own diagnostics
        plat::SetBoxTextSink(&LogUnansweredBox);
    }
    ~Lifetime() { TheLog()->Shutdown(); }
} g_lifetime;

}  // namespace

extern "C" FOSSAN_API iLog* GetLogPtr() {
    return TheLog();
}
