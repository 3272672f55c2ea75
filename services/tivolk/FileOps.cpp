/*
 * Wraps POSIX calls for opening, positioned reading and writing, timestamps and archive dates,
 * reporting failure through return values rather than exceptions of its own. Both retrying opens
 * go through plat::OpenRegularFile, consult one errno classifier and pause through a replaceable
 * function pointer, the only state shared here. Time reads convert Unix times into ticks since
 * 1601 and time restores convert them back, a tick value of 0 meaning that nothing is recorded.
 * The path and descriptor overloads share the same conversion helpers, so both treat missing times
 * alike.
 */
#include "services/tivolk/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/base/RegularFile.h"

namespace tivolk {

namespace {

constexpr std::int64_t kFileTimeEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
constexpr std::int64_t kTicksPerSecond = 10000000;

void SleepPause(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Atomic because one thread may swap the function while another is about to pause; it never holds
// null, so Pause calls it unchecked.
std::atomic<RetryPauseFn> g_pause{&SleepPause};

void Pause() {
    g_pause.load()(kRetryPauseMs);
}

// Whether an open that failed with this error may succeed a little later: the file is not
// there yet (another program may be making it), it is busy, or the process or the system is
// short of file handles or memory. Every other error (a name too long, a folder or a link
// where a file is asked for, no permission, a full disk, ...) stays as it is: no retry.
bool RetryMayMend(int error) {
    switch (error) {
        case ENOENT:
        case EINTR:
        case EAGAIN:
        case EBUSY:
        case ETXTBSY:
        case EMFILE:
        case ENFILE:
        case ENOMEM:
            return true;
        default:
            return false;
    }
}

// open(2) flags of an fopen mode ("rb", "wb", "ab", with an optional '+').
int FlagsOfMode(const char* mode) {
    // The '+' is searched for anywhere, so "rb+" and "r+b" both give O_RDWR; a 'b' has no effect.
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'w':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return plus ? O_RDWR : O_RDONLY;
    }
}

// Reads the times of path relative to dirfd, as statx(2) takes them.
bool ReadTimesAt(int dirfd, const char* path, int flags, FileTimes* times) {
    struct statx sx {};
    if (statx(dirfd, path, flags, STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) == 0) {
        times->accessed = UnixToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        times->written = UnixToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        // The mask tells whether the file system supplied a birth time; without that bit the field
        // holds nothing usable.
        times->created = (sx.stx_mask & STATX_BTIME)
                             ? UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                             : times->written;
        return true;
    }
    // Fallback when statx fails. It takes the same dirfd and flags, so the empty-path form for
    // descriptors works here too, but it offers no birth time.
    struct stat st {};
    if (fstatat(dirfd, path, &st, flags) != 0) {
        return false;
    }
    times->accessed = UnixToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    times->written = UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    times->created = times->written;
    return true;
}

timespec ToTimespec(std::uint64_t fileTime) {
    timespec ts{};
    if (fileTime == 0) {
        // UTIME_OMIT makes the kernel leave that timestamp alone and ignore tv_sec; converting 0
        // as a normal value would date the file to 1601.
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    FileTimeToUnix(fileTime, &seconds, &nanoseconds);
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(nanoseconds);
    return ts;
}

}  // namespace

RetryPauseFn SetRetryPause(RetryPauseFn pause) {
    // Returns the function that was installed before, so a caller can put it back afterwards.
    return g_pause.exchange(pause ? pause : &SleepPause);
}

FILE* OpenRetry(const std::string& path, const char* mode) {
    // The last failed attempt pauses too: a file that stays missing costs 6 x 50 = 300 ms by
    // default before null is returned.
    for (int attempt = 0; attempt < kRetryAttempts; ++attempt) {
        const int fd = plat::OpenRegularFile(path, FlagsOfMode(mode), 0666);
        if (fd >= 0) {
            // On success the stream owns the descriptor, and fclose closes both.
            if (FILE* file = fdopen(fd, mode)) {
                return file;
            }
            // close may overwrite errno, and the retry decision below needs the reason fdopen
            // failed.
            const int error = errno;
            close(fd);
            errno = error;
        }
        if (!RetryMayMend(errno)) {
            break;
        }
        Pause();
    }
    return nullptr;
}

int OpenRetryFd(const std::string& path, int flags, mode_t mode) {
    for (int attempt = 0; attempt < kRetryAttempts; ++attempt) {
        const int fd = plat::OpenRegularFile(path, flags, mode);
        if (fd >= 0) {
            return fd;
        }
        if (!RetryMayMend(errno)) {
            break;
        }
        Pause();
    }
    return -1;
}

bool MakeFolderNoFollow(const std::string& path) {
    mkdir(path.c_str(), 0777);  // an existing entry is judged below
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder is not S_ISDIR and gives false,
    // whether or not mkdir succeeded.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateFileNoFollow(const std::string& path) {
    // O_NOFOLLOW guards only the last part of the path; links among the parent folders are still
    // followed, so those must have been checked beforehand.
    return OpenRetryFd(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

std::wstring FileNameOf(const std::wstring& path) {
    // A path ending in '/' gives an empty name: "a/b" gives "b", "a/b/" gives "".
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void CloseFile(FILE*& file) {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

bool WaitForPath(const std::string& path) {
    for (int check = 0; check < kRetryAttempts; ++check) {
        struct stat st {};
        // stat follows links, so a dangling link counts as absent. Unlike the opens, every kind of
        // failure is retried here.
        if (stat(path.c_str(), &st) == 0) {
            return true;
        }
        Pause();
    }
    return false;
}

std::int64_t ReadAt(int fd, unsigned char* buffer, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        // pread takes its own offset and leaves the descriptor's file position unmoved. With
        // length 100 and 30 bytes left, the first pass may read 30, the next returns 0, and the
        // result is 30.
        const ssize_t n =
            pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An error discards the count of earlier passes, though their bytes are already in the
        // buffer.
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool WriteAt(int fd, const unsigned char* buffer, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            pwrite(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero progress counts as failure, since looping on it might never end. Earlier passes may
        // already have changed the file.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Expects nanoseconds from 0 to 999999999, counted forward from seconds even before 1970; anything
// below 100 ns is dropped. Unix time 0 becomes 11644473600 x 10000000 = 116444736000000000.
std::uint64_t UnixToFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    const std::int64_t since1601 = seconds + kFileTimeEpochSeconds;
    if (since1601 < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(since1601) * kTicksPerSecond +
           static_cast<std::uint64_t>(nanoseconds / 100);
}

// The remainder is taken before the epoch is subtracted, so nanoseconds are never negative: one
// tick before 1970 gives -1 s and 999999900 ns, the form timespec requires.
void FileTimeToUnix(std::uint64_t fileTime, std::int64_t* seconds, std::int64_t* nanoseconds) {
    *seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kFileTimeEpochSeconds;
    *nanoseconds = static_cast<std::int64_t>(fileTime % kTicksPerSecond) * 100;
}

bool ReadFileTimes(const std::string& path, FileTimes* times) {
    return ReadTimesAt(AT_FDCWD, path.c_str(), 0, times);
}

bool ReadFileTimes(int fd, FileTimes* times) {
    // With AT_EMPTY_PATH and an empty path, the call examines the descriptor itself.
    return ReadTimesAt(fd, "", AT_EMPTY_PATH, times);
}

bool RestoreFileTimes(const std::string& path, const FileTimes& times, bool followLink) {
    // utimensat fixes this order: access first, then modification.
    const timespec both[2] = {ToTimespec(times.accessed), ToTimespec(times.written)};
    return utimensat(AT_FDCWD, path.c_str(), both, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool RestoreFileTimes(int fd, const FileTimes& times) {
    const timespec both[2] = {ToTimespec(times.accessed), ToTimespec(times.written)};
    return futimens(fd, both) == 0;
}

uint32_t ToDosDateTime(time_t moment) {
    struct tm local {};
    if (!localtime_r(&moment, &local) || local.tm_year < 80) {
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    }
    // The year field has 7 bits, so 1980 + 127 = 2107 is the last year; later moments are clamped
    // to its final representable second rather than spilling out of the field.
    if (local.tm_year > 80 + 127) {
        local = tm{};
        local.tm_year = 80 + 127;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    // Year, month and day take 7, 4 and 5 bits; hour, minute and half-seconds take 5, 6 and 5.
    // 2024-03-15 13:45:31 gives date 0x586F and time 0x6DAF, which reads back as 13:45:30.
    const uint32_t date = static_cast<uint32_t>(local.tm_year - 80) << 9 |
                          static_cast<uint32_t>(local.tm_mon + 1) << 5 |
                          static_cast<uint32_t>(local.tm_mday);
    const uint32_t time = static_cast<uint32_t>(local.tm_hour) << 11 |
                          static_cast<uint32_t>(local.tm_min) << 5 |
                          static_cast<uint32_t>(local.tm_sec / 2);
    return date << 16 | time;
}

time_t FromDosDateTime(uint32_t dosDateTime) {
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    // Fields are not range-checked; mktime normalises them. An input of 0 means month -1 and day 0
    // of 1980, which becomes 1979-11-30.
    struct tm local {};
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // Negative lets mktime work out whether daylight saving applied at that local time; 0 would
    // declare standard time and shift summer dates in zones that use it.
    local.tm_isdst = -1;
    return mktime(&local);
}

}  // namespace tivolk
