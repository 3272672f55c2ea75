// The program of the exit test (test_exit.cpp): loads the modules named on its command line,
// starts each, and returns from main. Exit status 0 when the process also ended cleanly: at
// the very end of exit only the threads that ran before any module was loaded still run (the
// main thread, and a sanitizer's own).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "ThreadCount.h"
#include "platform/base/ModuleLoader.h"

namespace {

// Made before any module is loaded, so destroyed after every module's static objects.
struct FinalCheck {
    int before = 0;  // threads running before the first module was loaded
    ~FinalCheck() {
        const int threads = ThreadCount();
        if (threads != before) {
            std::fprintf(stderr, "%d threads still run at the end of exit, %d before\n", threads,
                         before);
            std::fflush(stderr);
            _exit(5);
        }
    }
} g_finalCheck;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string programDir = argv[1];
    // A thread made and joined first lets a sanitizer start its own helper thread now, so
    // that it counts among those that ran before.
    std::thread([] {}).join();
    g_finalCheck.before = ThreadCount();
    for (int i = 2; i < argc; ++i) {
        void* module = plat::LoadModule(argv[i]);
        auto start = plat::ModuleEntryAs<int (*)(const char*)>(module, "ExitModuleStart");
        if (!start)
            return 3;
        if (const int status = start(programDir.c_str())) {
            std::fprintf(stderr, "%s did not start: %d\n", argv[i], status);
            return 10 + status;
        }
    }
    return 0;
}
