#pragma once
// A full disk for this process, root or not: while an object lives, no file of the process may
// grow (its file-size limit, RLIMIT_FSIZE, is 0, which holds root back too), so every write that
// needs one more byte in a file fails with EFBIG as a write to a disk without room fails; SIGXFSZ
// is ignored meanwhile. Files keep what they hold and read as before. Every thread of the process
// is held back, and output to a file fails too: keep the scope to the step under test and check
// its outcome after the scope.
#include <signal.h>
#include <sys/resource.h>

class FullDisk {
public:
    FullDisk() {
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit none = previous_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit previous_{};
    sighandler_t previousSignal_ = SIG_DFL;
};
