#pragma once
// TCP over POSIX sockets for the service connection: non-blocking sockets whose every wait
// also wakes on a stop event, so a thread blocked in a connect, read or write can be stopped.
#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tcpio {

// An event that stays set once set and wakes every wait given it. Set may run on any thread.
class StopEvent {
public:
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    bool Valid() const { return fd_ >= 0; }
    void Set();
    bool IsSet() const { return set_.load(); }
    int fd() const { return fd_; }

private:
    int fd_;
    std::atomic<bool> set_{false};
};

enum class WaitResult { kReady, kStopped, kTimedOut, kFailed };

// Waits until fd has one of the poll events, stop is set (null: no stop event), or the time
// is up (negative: no limit).
WaitResult WaitFor(int fd, short events, const StopEvent* stop, std::chrono::milliseconds limit);

// The IPv4 addresses of a host name or dotted address, in the order the resolver gives them;
// empty, with the resolver's error code in *error, when the look-up fails.
std::vector<in_addr> ResolveIPv4(const std::string& host, int* error);

struct ConnectResult {
    int fd = -1;            // a connected non-blocking socket, or -1
    int error = 0;          // errno of the failure
    bool noSocket = false;  // the socket itself could not be made
};

// Connects to address:port, waiting at most limit.
ConnectResult Connect(in_addr address, uint16_t port, const StopEvent& stop,
                      std::chrono::milliseconds limit);

// Reads what has arrived, at most size bytes, waiting for data without a time limit: the
// count (> 0); 0 when the peer closed the connection; -1 on an error or a stop (errno in
// *error, ECANCELED for a stop).
ssize_t ReadSome(int fd, void* buffer, size_t size, const StopEvent& stop, int* error);

// Writes all bytes unless an error, the stop event or the time limit ends it first; returns
// the count written (errno of the failure in *error).
size_t WriteAll(int fd, const void* data, size_t size, const StopEvent& stop,
                std::chrono::milliseconds limit, int* error);

}  // namespace tcpio
