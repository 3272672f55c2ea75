#include "app/shell/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"

namespace {

constexpr char kShowRequest[] = "SHOW";
constexpr int kPeerWaitMs = 1000;  // how long either side waits for the other's bytes

// FNV-1a of the folder's name: a stable part of the socket's name.
uint64_t NameHash(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The address of an abstract socket (a zero byte, then the name) and its length.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const size_t n = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// Reads what the peer sends (at most a few bytes) until it closes or the wait runs out.
std::string ReadRequest(int fd) {
    std::string text;
    char buffer[16];
    while (text.size() < sizeof kShowRequest) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kPeerWaitMs) <= 0)
            break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

SingleInstance::SingleInstance(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
    char name[64];
    std::snprintf(name, sizeof name, "varnel-%u-%016llx", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(NameHash(folder_)));
    socketName_ = name;
}

SingleInstance::~SingleInstance() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }
    listener_.Stop();
    if (wakeFd_ >= 0)
        close(wakeFd_);
    if (listenFd_ >= 0)
        close(listenFd_);
    if (lockFd_ >= 0)
        close(lockFd_);  // lets the lock go
}

SingleInstance::Result SingleInstance::Acquire(std::function<void()> onShowRequest) {
    errno = ENOENT;
    if (!folder_.empty())
        lockFd_ =
            plat::OpenRegularFile(folder_ + kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (lockFd_ >= 0) {
        if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
            Listen(std::move(onShowRequest));
            return Result::kFirst;
        }
        const int error = errno;
        close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) {
            signalled_ = AskToShow();
            return Result::kAlreadyRunning;
        }
    }
    LogError("Single instance: the lock file in \"%s\" cannot be used: %s", folder_.c_str(),
             std::strerror(errno));
    if (AskToShow()) {
        signalled_ = true;
        return Result::kAlreadyRunning;
    }
    Listen(std::move(onShowRequest));
    return Result::kUnlocked;
}

bool SingleInstance::Listen(std::function<void()> onShowRequest) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t length = AbstractAddress(socketName_, address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        LogError("Single instance: cannot listen for later starts: %s", std::strerror(errno));
        close(fd);
        return false;
    }
    listenFd_ = fd;
    auto show = std::make_shared<std::function<void()>>(std::move(onShowRequest));
    // The listener sleeps until a later start connects or the owner writes the wake event.
    // The routine owns duplicates of both descriptors, so an abandoned thread never reads a
    // closed (and perhaps reused) one.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    const int wake = fcntl(wakeFd_, F_DUPFD_CLOEXEC, 0);
    if (wake < 0) {
        close(own);
        return false;
    }
    const bool started = listener_.Start([own, wake, show](const ThreadHelper::StopSignal& signal) {
        while (!signal.Requested()) {
            pollfd p[2] = {{own, POLLIN, 0}, {wake, POLLIN, 0}};
            if (poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN) || !(p[0].revents & POLLIN))
                continue;
            const int peer = accept4(own, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            const bool asked = ReadRequest(peer) == kShowRequest;
            if (asked)
                (void)!write(peer, "OK", 2);
            close(peer);
            if (asked && *show)
                (*show)();
        }
        close(own);
        close(wake);
    });
    if (!started) {
        close(own);
        close(wake);
    }
    return started;
}

bool SingleInstance::AskToShow() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t length = AbstractAddress(socketName_, address);
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        write(fd, kShowRequest, sizeof kShowRequest - 1) ==
            static_cast<ssize_t>(sizeof kShowRequest - 1)) {
        shutdown(fd, SHUT_WR);
        answered = ReadRequest(fd) == "OK";
    }
    close(fd);
    return answered;
}
