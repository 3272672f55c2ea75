#pragma once
// The notices that wait to be shown to the user: pairs (title, text). Whoever has a notice
// pushes an owned copy and returns; the user-interface thread takes them afterwards, outside
// any lock and outside the send that brought them, and shows them one by one. So a worker
// thread that tells the user something (a synchronous send through the bus host) never waits
// for a box to be closed, and no box is shown while a lock is held.
//
// Threads: Push from any thread (a bus handler on the UI thread that a worker's send reached);
// TakeAll on the UI thread.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class NoticeQueue {
public:
    struct Notice {
        std::wstring title;
        std::wstring text;
        bool operator==(const Notice&) const = default;
    };

    // Appends a copy; true when the queue was empty before (the caller schedules one showing).
    bool Push(std::wstring title, std::wstring text);
    // Every waiting notice, oldest first; the queue is empty afterwards.
    std::vector<Notice> TakeAll();
    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
};
