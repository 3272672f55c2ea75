// quorvex-service: the stand-in service. Prints "port N" once it listens, then one line per
// event (app/service/StandInService.h); ends on SIGINT or SIGTERM. With --ready-fd=FD it also
// writes "port N" to that descriptor and closes it, so that a script starting it learns that
// this process listens (the line) or could not (the descriptor closes with no line).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/service/StandInService.h"
#include "foundation/bindings/LogBinding.h"

namespace {

int g_stopPipe[2] = {-1, -1};

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Without the logger library the foundation's log lines go to stderr.
class StderrLog final : public iLog {
public:
    void LogA(const wchar_t* level, const char* format, va_list args) override {
        std::fprintf(stderr, "[%ls] ", level);
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
    void LogW(const wchar_t* level, const wchar_t* format, va_list args) override {
        std::fprintf(stderr, "[%ls] ", level);
        wchar_t text[1024];
        std::vswprintf(text, sizeof text / sizeof text[0], format, args);
        std::fprintf(stderr, "%ls\n", text);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(ServiceUsage(), stdout);
        return 0;
    }
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), ServiceUsage());
        return 2;
    }
    // The ready descriptor is the caller's: one that is not open is a mistake of the caller.
    if (options.readyFd >= 0 && fcntl(options.readyFd, F_SETFD, FD_CLOEXEC) != 0) {
        std::fprintf(stderr, "ready descriptor %d: %s\n", options.readyFd, std::strerror(errno));
        return 2;
    }
    static StderrLog log;
    SetLogInstance(&log);

    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    StandInService service(options, stdout);
    if (!service.Listen(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("port %u\n", static_cast<unsigned>(service.Port()));
    std::fflush(stdout);
    if (options.readyFd >= 0) {
        // A line this short goes into a pipe whole. Nobody to tell (the reader gone) ends the
        // service: whoever started it has given up on it.
        const bool told =
            dprintf(options.readyFd, "port %u\n", static_cast<unsigned>(service.Port())) > 0;
        const int error = errno;
        close(options.readyFd);
        if (!told) {
            std::fprintf(stderr, "ready descriptor %d: %s\n", options.readyFd,
                         std::strerror(error));
            return 1;
        }
    }
    service.Run(g_stopPipe[0]);
    SetLogInstance(nullptr);
    return 0;
}
