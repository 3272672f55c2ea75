// The program of the exit test (test_exit.cpp): loads the modules named on its command line,
// starts each, and returns from main. Exit status 0 when the process also ended cleanly: at
// the very end of exit only the main thread runs.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/ModuleLoader.h"

namespace {

int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        closedir(dir);
    }
    return count;
}

// Made before any module is loaded, so destroyed after every module's static objects.
struct FinalCheck {
    ~FinalCheck() {
        const int threads = ThreadCount();
        if (threads != 1) {
            std::fprintf(stderr, "%d threads still run at the end of exit\n", threads);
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
