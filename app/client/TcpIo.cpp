/*
 * Performs IPv4 lookup, connecting, reading and writing so that a stop event can interrupt the
 * socket waits. Connect creates non-blocking sockets; it, ReadSome and WriteAll attempt the call
 * first and turn to WaitFor only when the socket is not ready. WaitFor polls the socket together
 * with the event's descriptor. ReadSome and WriteAll depend on the non-blocking mode: on a
 * blocking socket they would sit inside the system call, where the event cannot reach them.
 */
#include "app/client/TcpIo.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tcpio {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

StopEvent::StopEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopEvent::~StopEvent() {
    if (fd_ >= 0)
        close(fd_);
}

// Only the first call writes. The counter is not read back here, so the descriptor stays readable
// and ends later polls as well as the current ones.
void StopEvent::Set() {
    if (set_.exchange(true))
        return;
    if (fd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = write(fd_, &one, sizeof one);
    }
}

// A negative limit waits without a deadline; a null stop leaves only the socket and the limit.
WaitResult WaitFor(int fd, short events, const StopEvent* stop, milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        if (stop && stop->IsSet())
            return WaitResult::kStopped;
        // poll ignores a negative descriptor, so the second slot is inactive without a stop event.
        pollfd fds[2] = {{fd, events, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
        int timeout = -1;
        if (limit.count() >= 0) {
            // The time left is computed anew each round, so interruptions by signals do not
            // lengthen the wait. The cap keeps the value within an int.
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
            timeout =
                left.count() > 0 ? static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)) : 0;
        }
        const int n = poll(fds, 2, timeout);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::kFailed;
        }
        // Tested before the socket, so a stop wins when both are ready.
        if (fds[1].revents)
            return WaitResult::kStopped;
        if (fds[0].revents)
            return WaitResult::kReady;  // errors and hang-ups are reported by the next call
        // Rounding down to whole milliseconds can end poll slightly early; the loop then goes
        // round until the deadline has really passed.
        if (n == 0 && limit.count() >= 0 && Clock::now() >= end)
            return WaitResult::kTimedOut;
    }
}

// On failure error receives getaddrinfo's own code, which is not an errno value.
std::vector<in_addr> ResolveIPv4(const std::string& host, int* error) {
    std::vector<in_addr> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        *error = rc;
        return addresses;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr)
            addresses.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
    }
    freeaddrinfo(list);
    *error = 0;
    return addresses;
}

// On success the caller owns the descriptor; on failure it is already closed and error is nonzero.
ConnectResult Connect(in_addr address, uint16_t port, const StopEvent& stop, milliseconds limit) {
    ConnectResult result;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = errno;
        result.noSocket = true;
        return result;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = address;
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            switch (WaitFor(fd, POLLOUT, &stop, limit)) {
                case WaitResult::kReady: {
                    socklen_t length = sizeof error;
                    // Writable only means that the attempt is over. SO_ERROR replaces EINPROGRESS
                    // with the outcome: 0 for connected, or for example ECONNREFUSED.
                    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                        error = errno;
                    break;
                }
                case WaitResult::kStopped:
                    error = ECANCELED;
                    break;
                case WaitResult::kTimedOut:
                    error = ETIMEDOUT;
                    break;
                case WaitResult::kFailed:
                    error = errno;
                    break;
            }
        }
    }
    if (error != 0) {
        close(fd);
        result.error = error;
        return result;
    }
    result.fd = fd;
    return result;
}

// Returns as soon as some bytes are there, 0 when the peer has closed, and -1 with error set on
// failure or stop.
ssize_t ReadSome(int fd, void* buffer, size_t size, const StopEvent& stop, int* error) {
    for (;;) {
        const ssize_t n = recv(fd, buffer, size, 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = errno;
            return -1;
        }
        const WaitResult waited = WaitFor(fd, POLLIN, &stop, milliseconds(-1));
        if (waited == WaitResult::kStopped) {
            *error = ECANCELED;
            return -1;
        }
        if (waited == WaitResult::kFailed) {
            *error = errno;
            return -1;
        }
    }
}

// Returns the bytes accepted by the socket; fewer than size means that error tells why. The limit
// spans the whole write, not each send.
size_t WriteAll(int fd, const void* data, size_t size, const StopEvent& stop, milliseconds limit,
                int* error) {
    const auto end = Clock::now() + limit;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    *error = 0;
    while (done < size) {
        if (stop.IsSet()) {
            *error = ECANCELED;
            break;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE, which would end the process by default.
        const ssize_t n = send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            // If 10 of 24 bytes are accepted, the next send offers the other 14.
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = errno;
            break;
        }
        // Reached only when the socket takes nothing, so the deadline does not cut off a write
        // that is still progressing.
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            *error = ETIMEDOUT;
            break;
        }
        // A timeout has no branch of its own: the loop tries send once more, and the check above
        // then reports ETIMEDOUT.
        const WaitResult waited = WaitFor(fd, POLLOUT, &stop, left);
        if (waited == WaitResult::kStopped) {
            *error = ECANCELED;
            break;
        }
        if (waited == WaitResult::kFailed) {
            *error = errno;
            break;
        }
    }
    return done;
}

}  // namespace tcpio
