#pragma once
// The logger: one text file per day and level in its folder, one line per call stamped with
// the local time of the call. Callers format and queue; one writer thread appends the queued
// lines to their files. A line that cannot be written (its file cannot be made, the name is
// not a regular file's, the disk is full, a file size limit is reached) is lost: the logger
// shows no error, never waits on a pipe or a device and tries nothing again.
//
// Repeats: a text that equals the last text of its level is counted, not written. The count
// is written as "last line repeated N times" (at the level, stamped with the time of the call
// that writes it) when a different text of that level comes, when a repeat comes a minute or
// more after the last line or count of that level was written, and at shutdown.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/tasks/ThreadHelper.h"
#include "interfaces/iLog.h"

namespace fossan {

// A pool of fixed-size text buffers; at most kMaxFree free buffers are kept.
template <class Ch>
class BufferPool {
public:
    static constexpr size_t kChars = 4096;
    static constexpr size_t kMaxFree = 1024;

    std::unique_ptr<Ch[]> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++inUse_;
        if (free_.empty())
            return std::make_unique<Ch[]>(kChars);
        std::unique_ptr<Ch[]> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void Give(std::unique_ptr<Ch[]> buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        --inUse_;
        if (free_.size() < kMaxFree)
            free_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Ch[]>> free_;
    size_t inUse_ = 0;
};

class Log final : public iLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr size_t kMaxText = 4095;  // characters of one line's text
    static constexpr std::chrono::minutes kRepeatPeriod{1};

    // folder: where the files go, ending with '/'; made when missing. clock: the time of a
    // call (the system clock when empty). Starts the writer and logs the first line.
    explicit Log(std::string folder, Clock clock = {},
                 std::chrono::milliseconds idleWait = std::chrono::minutes(1));
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void LogA(const wchar_t* level, const char* format, va_list args) override;
    void LogW(const wchar_t* level, const wchar_t* format, va_list args) override;

    // Logs the last line and stops the writer once it has written every queued line (at most
    // the stop wait). Lines logged afterwards are written at once by the calling thread.
    void Shutdown();

    const std::string& Folder() const { return folder_; }

private:
    struct Entry {
        std::string fileName;  // "YYYYMMDD_<level>.log"
        std::string line;      // "[HHhMMmSS.mmms]" text "\r\n"
    };

    // Counts a repeat of the level's last text, or writes the pending count and the text.
    void Queue(const wchar_t* level, const char* text, size_t length);
    void Enqueue(const wchar_t* level, const char* text, size_t length,
                 std::chrono::system_clock::time_point now);
    // The pending count of the level as a line (repeatMutex_ held).
    struct Repeat;
    void WriteRepeatCount(const wchar_t* level, Repeat& repeat,
                          std::chrono::system_clock::time_point now);
    void Write(const Entry& entry);
    void WriterLoop();

    ThreadHelper writer_;
    std::string folder_;
    Clock clock_;
    std::chrono::milliseconds idleWait_;

    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<Entry> queue_;
    bool stopping_ = false;     // under queueMutex_
    bool writerEnded_ = false;  // under queueMutex_: the writer has left its loop
    bool direct_ = false;       // under queueMutex_: no writer, callers write themselves
    bool dropping_ = false;     // under queueMutex_: the writer was abandoned, lines are lost
    std::atomic<bool> shutDown_{false};

    std::mutex fileMutex_;  // the writer and direct callers never write at once

    struct Repeat {
        std::string text;                               // the level's last text
        size_t count = 0;                               // repeats of it not written yet
        std::chrono::system_clock::time_point written;  // its last line or count
    };
    std::mutex repeatMutex_;  // taken before queueMutex_ and fileMutex_, never after
    std::map<std::wstring, Repeat> repeats_;  // by level

    BufferPool<char> narrowPool_;
    BufferPool<wchar_t> widePool_;
};

}  // namespace fossan
