#include "services/fossan/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"

namespace fossan {

namespace {

// Makes every missing folder of the path.
void MakeFolders(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        mkdir(path.substr(0, pos).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

}  // namespace

Log::Log(std::string folder, Clock clock, std::chrono::milliseconds idleWait)
    : folder_(std::move(folder)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      idleWait_(idleWait) {
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
    MakeFolders(folder_);
    writer_.Start(&Log::WriterLoop, this);
    static const char kFirst[] = "This is a first log!";
    Queue(L"Info", kFirst, sizeof(kFirst) - 1);
}

Log::~Log() {
    Shutdown();
}

void Log::LogA(const wchar_t* level, const char* format, va_list args) {
    if (!level || !format)
        return;
    std::unique_ptr<char[]> buffer = narrowPool_.Take();
    int n = std::vsnprintf(buffer.get(), kMaxText + 1, format, args);
    // vsnprintf cuts a longer text at kMaxText characters and terminates it.
    size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), kMaxText);
    Queue(level, buffer.get(), length);
    narrowPool_.Give(std::move(buffer));
}

void Log::LogW(const wchar_t* level, const wchar_t* format, va_list args) {
    if (!level || !format)
        return;
    std::unique_ptr<wchar_t[]> buffer = widePool_.Take();
    buffer[0] = L'\0';
    int n = std::vswprintf(buffer.get(), kMaxText + 1, format, args);
    // A text that does not fit gives -1 and is left unterminated after kMaxText characters.
    if (n < 0)
        buffer[kMaxText] = L'\0';
    // The system's code page is UTF-8: every character has its form there; text that is not
    // a character (a lone surrogate, a value beyond U+10FFFF) becomes U+FFFD.
    const std::string text = WideToUtf8(buffer.get(), std::wcslen(buffer.get()));
    widePool_.Give(std::move(buffer));
    Queue(level, text.data(), text.size());
}

void Log::Queue(const wchar_t* level, const char* text, size_t length) {
    const auto now = clock_();
    std::lock_guard<std::mutex> lock(repeatMutex_);
    Repeat& repeat = repeats_[level];
    if (repeat.text.size() == length && repeat.text.compare(0, length, text, length) == 0) {
        ++repeat.count;
        if (now - repeat.written >= kRepeatPeriod)
            WriteRepeatCount(level, repeat, now);
        return;
    }
    WriteRepeatCount(level, repeat, now);
    repeat.text.assign(text, length);
    repeat.written = now;
    Enqueue(level, text, length, now);
}

void Log::WriteRepeatCount(const wchar_t* level, Repeat& repeat,
                           std::chrono::system_clock::time_point now) {
    if (repeat.count == 0)
        return;
    char line[64];
    const int n = std::snprintf(line, sizeof(line), "last line repeated %zu times", repeat.count);
    repeat.count = 0;
    repeat.written = now;
    Enqueue(level, line, static_cast<size_t>(n), now);
}

void Log::Enqueue(const wchar_t* level, const char* text, size_t length,
                  std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::tm local{};
    localtime_r(&seconds, &local);

    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d_", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    Entry entry;
    entry.fileName = stamp;
    entry.fileName += WideToUtf8(level);
    entry.fileName += ".log";
    std::snprintf(stamp, sizeof(stamp), "[%02dh%02dm%02d.%03ds]", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(((ms % 1000) + 1000) % 1000));
    entry.line.reserve(std::char_traits<char>::length(stamp) + length + 2);
    entry.line = stamp;
    entry.line.append(text, length);
    entry.line += "\r\n";

    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (dropping_)
            return;
        if (!direct_) {
            queue_.push_back(std::move(entry));
            queueWake_.notify_one();
            return;
        }
    }
    Write(entry);
}

void Log::Write(const Entry& entry) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    // Only a regular file is appended to: a pipe or a device at the name is refused at once,
    // never waited on. A line that cannot be written (no such file can be made, a full disk, a
    // file size limit) is lost; nothing is tried again.
    const int fd = plat::OpenRegularFile(folder_ + entry.fileName, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0)
        return;
    for (size_t done = 0; done < entry.line.size();) {
        const ssize_t n = ::write(fd, entry.line.data() + done, entry.line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void Log::WriterLoop() {
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            if (queue_.empty()) {
                if (stopping_ || writer_.IsStopRequested()) {
                    writerEnded_ = true;
                    return;
                }
                // A queued line and the shutdown both wake the writer; the idle wait only
                // bounds a wait whose wake-up was lost.
                queueWake_.wait_for(lock, idleWait_,
                                    [this] { return stopping_ || !queue_.empty(); });
                continue;
            }
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        Write(entry);
    }
}

void Log::Shutdown() {
    if (shutDown_.exchange(true))
        return;
    {
        // Counts not written yet go before the last line.
        std::lock_guard<std::mutex> lock(repeatMutex_);
        const auto now = clock_();
        for (auto& [level, repeat] : repeats_)
            WriteRepeatCount(level.c_str(), repeat, now);
    }
    static const char kLast[] = "This is a last log!";
    Queue(L"Info", kLast, sizeof(kLast) - 1);
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    queueWake_.notify_all();
    writer_.Stop();
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (writerEnded_) {
        // Every queued line is written; from here on callers write their own lines.
        direct_ = true;
    } else {
        // The writer hangs (and may hold the files): what is queued and what comes later is
        // lost rather than left waiting for it.
        dropping_ = true;
        queue_.clear();
    }
}

}  // namespace fossan
