#pragma once
// Runs a check in a child process whose files may not grow beyond a limit (RLIMIT_FSIZE), with
// SIGXFSZ ignored as the program ignores it, so that a write past the limit fails with EFBIG.
// The limit holds root back too, unlike a folder's permissions. The child ends with _exit: it
// runs no handler of the test program's exit.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

// What the check found in the child ("" when all held); when the child did not end by itself,
// that. RLIM_INFINITY leaves the limit as it is.
inline std::string UnderFileSizeLimit(rlim_t limit, const std::function<std::string()>& check) {
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe to the child";
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return "no child process";
    }
    if (child == 0) {
        close(channel[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{limit, limit};
        std::string found = limit == RLIM_INFINITY || setrlimit(RLIMIT_FSIZE, &bound) == 0
                                ? check()
                                : "no file size limit";
        for (size_t done = 0; done < found.size();) {
            const ssize_t n = write(channel[1], found.data() + done, found.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string found;
    char piece[4096];
    for (ssize_t n; (n = read(channel[0], piece, sizeof piece)) != 0;) {
        if (n > 0)
            found.append(piece, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return found + "[the child ended with status " + std::to_string(status) + "]";
    return found;
}
