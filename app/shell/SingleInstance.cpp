#include "app/shell/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kShowRequest[] = "SHOW";
constexpr char kShown[] = "OK";

// The socket file of a data folder as a socket address, with the folder open: its path when
// that fits the address, else the path through the folder's descriptor (/proc/self/fd/N/name),
// which a folder's long name cannot overflow.
class ChannelPath {
public:
    explicit ChannelPath(const std::string& folder) {
        if (folder.empty()) {
            errno = ENOENT;
            return;
        }
        dir_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir_ < 0)
            return;
        std::memset(&address_, 0, sizeof address_);
        address_.sun_family = AF_UNIX;
        std::string path = folder + SingleInstance::kSocketName;
        if (path.size() >= sizeof address_.sun_path)
            path = "/proc/self/fd/" + std::to_string(dir_) + "/" + SingleInstance::kSocketName;
        std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
        length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    }
    ~ChannelPath() {
        if (dir_ >= 0)
            close(dir_);
    }
    ChannelPath(const ChannelPath&) = delete;
    ChannelPath& operator=(const ChannelPath&) = delete;

    bool Ok() const { return dir_ >= 0; }
    int Dir() const { return dir_; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t Length() const { return length_; }

    // The socket file itself, never followed through a link; false (errno set) when missing.
    bool Stat(struct stat& st) const {
        return fstatat(dir_, SingleInstance::kSocketName, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    int dir_ = -1;
    sockaddr_un address_;
    socklen_t length_ = 0;
};

// Removes the socket file this start made (its device and inode), unless another start has
// put its own there since.
void RemoveSocketFile(const ChannelPath& path, dev_t dev, ino_t ino) {
    struct stat now {};
    if (path.Ok() && path.Stat(now) && now.st_dev == dev && now.st_ino == ino)
        unlinkat(path.Dir(), SingleInstance::kSocketName, 0);
}

// Moves what stands at the folder's name `name` aside as it is (never followed, never deleted:
// it may hold someone's data), to "<name>.damaged" (then "-2", ...), when it is still the entry
// `seen` (its device and inode); logged as `what`. False (errno set) when it stays. An entry
// that another start put there meanwhile, which this moved by mistake, goes back.
bool MoveEntryAside(const std::string& folder, const char* name, const struct stat& seen,
                    const char* what) {
    const std::string path = folder + name;
    const std::string aside = plat::MoveAside(path, ".damaged");
    if (aside.empty()) {
        const int error = errno;
        LogError("Single instance: %s \"%s\" cannot be moved aside: %s", what, path.c_str(),
                 std::strerror(error));
        errno = error;
        return false;
    }
    struct stat moved {};
    if (lstat(aside.c_str(), &moved) == 0 &&
        (moved.st_dev != seen.st_dev || moved.st_ino != seen.st_ino)) {
        // Another start made its own file there between the look and the move.
        if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
            LogError("Single instance: \"%s\", made meanwhile, was moved to \"%s\" and stays there",
                     path.c_str(), aside.c_str());
        errno = EAGAIN;
        return false;
    }
    LogError("Single instance: %s \"%s\" was moved to \"%s\"", what, path.c_str(), aside.c_str());
    return true;
}

// Opens the lock file of the folder, made when missing. What stands at its name and is no
// regular file this user can open (a folder, a link, a pipe, another user's file) is moved
// aside first, so that the lock holds. -1 with errno set when there is none to hold.
int OpenLockFile(const std::string& folder) {
    const std::string path = folder + SingleInstance::kLockFileName;
    for (int attempt = 0;; ++attempt) {
        const int fd = plat::OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return fd;
        const int error = errno;
        struct stat st {};
        // Nothing there (a folder that cannot be written), or a regular file that is not
        // another user's closed to this one (a file system that cannot be written): it stays.
        const bool there = lstat(path.c_str(), &st) == 0;
        const bool closed = st.st_uid != geteuid() && (error == EACCES || error == EPERM);
        if (!there || (S_ISREG(st.st_mode) && !closed) || attempt == 2) {
            errno = error;
            return -1;
        }
        // Moved, or changed meanwhile: the next attempt looks again.
        if (!MoveEntryAside(folder, SingleInstance::kLockFileName, st,
                            "an entry at the lock's name") &&
            errno != EAGAIN && errno != ENOENT)
            return -1;
    }
}

// Whether the process at the other end of a connected local socket runs as this process's user
// (its user in *peer).
bool PeerIsThisUser(int fd, uid_t* peer) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    *peer = cred.uid;
    return cred.uid == geteuid();
}

// A connection of a later start, served while its deadline lasts.
struct Waiting {
    int fd;
    Clock::time_point deadline;
    std::string text;
};

// Reads what a waiting peer sent; false when it is done with (closed here). A peer that
// closes its side after kShowRequest is answered kShown and counted in *asked.
bool ServePeer(Waiting& peer, int* asked) {
    char bytes[sizeof kShowRequest];
    const ssize_t n = read(peer.fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    bool keep = false;
    if (n > 0) {
        peer.text.append(bytes, static_cast<size_t>(n));
        keep = peer.text.size() < sizeof kShowRequest;
    } else if (n == 0 && peer.text == kShowRequest) {
        (void)!send(peer.fd, kShown, sizeof kShown - 1, MSG_NOSIGNAL);
        ++*asked;
    }
    if (!keep)
        close(peer.fd);
    return keep;
}

// The listener's routine: serves every connection at once until the wake descriptor is
// written. Owns own, wake and the connections.
void Serve(int own, int wake, std::chrono::milliseconds peerWait, const std::function<void()>& show,
           const ThreadHelper::StopSignal& signal) {
    std::deque<Waiting> waiting;  // oldest first
    std::vector<pollfd> fds;
    while (!signal.Requested()) {
        fds.assign({{own, POLLIN, 0}, {wake, POLLIN, 0}});
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (const Waiting& peer : waiting) {
            fds.push_back({peer.fd, POLLIN, 0});
            const auto left = std::max<int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(peer.deadline - now).count());
            timeout = static_cast<int>(timeout < 0 ? left : std::min<int64_t>(timeout, left));
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        int asked = 0;
        const Clock::time_point after = Clock::now();
        size_t kept = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            Waiting& peer = waiting[i];
            bool keep = fds[i + 2].revents == 0 || ServePeer(peer, &asked);
            if (keep && peer.deadline <= after) {
                close(peer.fd);
                keep = false;
            }
            if (keep && kept != i)
                waiting[kept] = std::move(peer);
            kept += keep ? 1 : 0;
        }
        waiting.resize(kept);
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int fd = accept4(own, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                uid_t user = 0;
                if (!PeerIsThisUser(fd, &user)) {
                    LogError("Single instance: a connection of user %u was refused",
                             static_cast<unsigned>(user));
                    close(fd);
                    continue;
                }
                if (waiting.size() >= SingleInstance::kMaxWaiting) {
                    close(waiting.front().fd);
                    waiting.pop_front();
                }
                waiting.push_back({fd, Clock::now() + peerWait, std::string()});
            }
        }
        for (; asked > 0; --asked) {
            if (show)
                show();
        }
    }
    for (const Waiting& peer : waiting)
        close(peer.fd);
    close(own);
    close(wake);
}

}  // namespace

SingleInstance::SingleInstance(std::string folder, std::chrono::milliseconds peerWait)
    : folder_(std::move(folder)), peerWait_(peerWait) {
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
}

SingleInstance::~SingleInstance() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }
    listener_.Stop();
    if (wakeFd_ >= 0)
        close(wakeFd_);
    if (listenFd_ >= 0) {
        // The socket file goes with the listener.
        RemoveSocketFile(ChannelPath(folder_), socketDev_, socketIno_);
        close(listenFd_);
    }
    if (lockFd_ >= 0)
        close(lockFd_);  // lets the lock go
}

SingleInstance::Result SingleInstance::Acquire(std::function<void()> onShowRequest) {
    errno = ENOENT;
    if (!folder_.empty())
        lockFd_ = OpenLockFile(folder_);
    if (lockFd_ >= 0) {
        if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
            Listen(std::move(onShowRequest));
            return Result::kFirst;
        }
        const int error = errno;
        close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) {
            // Another start of this folder runs: the lock says so, whether or not it answers.
            std::string why;
            signalled_ = AskToShow(&why);
            if (!signalled_)
                LogError(
                    "Single instance: another start holds \"%s%s\" and cannot be asked to show "
                    "itself: %s",
                    folder_.c_str(), kLockFileName, why.c_str());
            return Result::kAlreadyRunning;
        }
    }
    LogError("Single instance: the lock file in \"%s\" cannot be used: %s", folder_.c_str(),
             std::strerror(errno));
    std::string why;
    if (AskToShow(&why)) {
        signalled_ = true;
        return Result::kAlreadyRunning;
    }
    LogError("Single instance: no running program answers in \"%s\": %s", folder_.c_str(),
             why.c_str());
    Listen(std::move(onShowRequest));
    return Result::kUnlocked;
}

bool SingleInstance::Listen(std::function<void()> onShowRequest) {
    ChannelPath path(folder_);
    const char* step = "the folder";
    int fd = -1;
    if (path.Ok()) {
        // This start holds the lock (or found nobody answering): a socket file of this user
        // there is left from a run that ended without removing it; anything else is moved
        // aside as it is.
        step = "a socket file left there";
        struct stat left {};
        bool free;
        if (!path.Stat(left))
            free = errno == ENOENT;
        else if (S_ISSOCK(left.st_mode) && left.st_uid == geteuid())
            free = unlinkat(path.Dir(), kSocketName, 0) == 0 || errno == ENOENT;
        else
            free = MoveEntryAside(folder_, kSocketName, left, "an entry at the socket's name");
        if (free) {
            step = "the socket";
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        }
    }
    // The file takes the socket's mode when it is bound: the user's alone.
    struct stat bound {};
    const bool made = fd >= 0 && fchmod(fd, 0600) == 0 &&
                      bind(fd, path.Address(), path.Length()) == 0 && path.Stat(bound);
    // The listener sleeps until a later start connects, a connection sends or its deadline
    // comes, or the owner writes the wake event. The routine owns duplicates of both
    // descriptors, so an abandoned thread never reads a closed (and perhaps reused) one.
    int wake = -1;
    int own = -1;
    int ownWake = -1;
    bool started = false;
    if (made && listen(fd, static_cast<int>(kMaxWaiting)) == 0) {
        step = "the listener";
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        own = wake >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        ownWake = own >= 0 ? fcntl(wake, F_DUPFD_CLOEXEC, 0) : -1;
        if (ownWake >= 0) {
            auto show = std::make_shared<std::function<void()>>(std::move(onShowRequest));
            const std::chrono::milliseconds peerWait = peerWait_;
            started = listener_.Start(
                [own, ownWake, peerWait, show](const ThreadHelper::StopSignal& signal) {
                    Serve(own, ownWake, peerWait, *show, signal);
                });
            if (!started)
                errno = EAGAIN;  // no thread
        }
    }
    if (started) {
        listenFd_ = fd;
        wakeFd_ = wake;
        socketDev_ = bound.st_dev;
        socketIno_ = bound.st_ino;
        return true;
    }
    // Nobody would accept what a later start sends: the socket and its file go.
    const int error = errno;
    for (const int opened : {ownWake, own, wake, fd}) {
        if (opened >= 0)
            close(opened);
    }
    if (made)
        RemoveSocketFile(path, bound.st_dev, bound.st_ino);
    LogError(
        "Single instance: no channel for later starts in \"%s\" (%s: %s); this start "
        "runs without it",
        folder_.c_str(), step, std::strerror(error));
    return false;
}

bool SingleInstance::AskToShow(std::string* why) {
    const std::string socketFile = std::string("\"") + kSocketName + "\"";
    const auto failed = [why](std::string text) {
        *why = std::move(text);
        return false;
    };
    ChannelPath path(folder_);
    if (!path.Ok())
        return failed(std::string("the folder cannot be opened: ") + std::strerror(errno));
    struct stat st {};
    if (!path.Stat(st))
        return failed(socketFile + " cannot be found: " + std::strerror(errno));
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
        return failed(socketFile + " is not a socket of this user");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed(std::string("no socket: ") + std::strerror(errno));
    // A connect to a listener whose queue is full waits at most the peer wait.
    timeval wait{};
    wait.tv_sec = static_cast<time_t>(peerWait_.count() / 1000);
    wait.tv_usec = static_cast<suseconds_t>(peerWait_.count() % 1000 * 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const Clock::time_point deadline = Clock::now() + peerWait_;
    uid_t user = 0;
    std::string answer;
    if (connect(fd, path.Address(), path.Length()) != 0) {
        const int error = errno;
        close(fd);
        return failed(socketFile + " cannot be reached: " + std::strerror(error));
    }
    if (!PeerIsThisUser(fd, &user)) {
        close(fd);
        return failed(socketFile + " is served by user " + std::to_string(user));
    }
    if (send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof kShowRequest - 1)) {
        const int error = errno;
        close(fd);
        return failed(std::string("the request cannot be sent: ") + std::strerror(error));
    }
    shutdown(fd, SHUT_WR);
    // The answer, up to the listener's close.
    while (answer.size() < sizeof kShown) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char bytes[sizeof kShown];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        answer.append(bytes, static_cast<size_t>(n));
    }
    close(fd);
    if (answer != kShown)
        return failed("no answer (waited at most " + std::to_string(peerWait_.count()) + " ms)");
    return true;
}
