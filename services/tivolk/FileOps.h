#pragma once
// Small file operations shared by the library's file services: the retrying opens, the wait
// for a path to appear, whole reads and writes at an offset, file times in 100 ns ticks since
// 1601 and the MS-DOS date and time of archive entries.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace tivolk {

// Pause made after each failed attempt of OpenRetry, OpenRetryFd and WaitForPath (50 ms by
// default). Tests install their own so that they do not wait on wall time; null restores the
// default.
using RetryPauseFn = void (*)(unsigned ms);
RetryPauseFn SetRetryPause(RetryPauseFn pause);

constexpr int kRetryAttempts = 6;
constexpr unsigned kRetryPauseMs = 50;

// Up to six attempts to open a file with fopen's mode, a pause after each failure that a
// pause may mend (the file missing or busy, too few file handles or too little memory); any
// other failure (a name too long, a folder or a link where a file is asked for, no
// permission, ...) ends the attempts at once. Only regular files are opened: a folder, a pipe
// or a device is refused at once without blocking. Null when the file was not opened, errno
// telling why.
FILE* OpenRetry(const std::string& path, const char* mode);

// The same with open(2)'s flags (O_CLOEXEC is added) and mode; -1 when the file was not
// opened. Regular files only, as above.
int OpenRetryFd(const std::string& path, int flags, mode_t mode = 0666);

// Writing what outside bytes name (the entries of packs and archives, the names stored in
// side files) into a destination folder: a symbolic link that already stands at such a name
// is never followed, so nothing lands outside the destination.
//
// Makes the folder at path unless something stands there; true when path is a folder and not
// a symbolic link. Its parent is the destination or a folder that passed this check.
bool MakeFolderNoFollow(const std::string& path);
// Opens the file at path for writing, created or emptied, as OpenRetryFd does; a symbolic
// link standing at path is refused at once (ELOOP). -1 when it was not opened.
int CreateFileNoFollow(const std::string& path);

// The last part of a '/'-separated path (the whole path when it has no '/').
std::wstring FileNameOf(const std::wstring& path);

// Closes the file and empties the pointer, so closing twice is harmless.
void CloseFile(FILE*& file);

// Up to six checks that the path exists, a pause after each failed check.
bool WaitForPath(const std::string& path);

// Reads up to length bytes at offset; fewer only at the end of the file, -1 on an error.
// Interrupted reads are resumed.
std::int64_t ReadAt(int fd, unsigned char* buffer, std::size_t length, std::uint64_t offset);

// Writes all length bytes at offset; false on an error. Interrupted writes are resumed.
bool WriteAt(int fd, const unsigned char* buffer, std::size_t length, std::uint64_t offset);

// FILETIME (100 ns ticks since 1601-01-01 UTC) <-> Unix time (seconds and nanoseconds since
// 1970). Times before 1601 become 0.
std::uint64_t UnixToFileTime(std::int64_t seconds, std::int64_t nanoseconds);
void FileTimeToUnix(std::uint64_t fileTime, std::int64_t* seconds, std::int64_t* nanoseconds);

// The three times of a file as FILETIMEs. Linux keeps no settable creation time: the birth
// time stands in where the file system records one, else the last-write time.
struct FileTimes {
    std::uint64_t created = 0;
    std::uint64_t accessed = 0;
    std::uint64_t written = 0;
};

// The times of the file at path (links followed) or of an open file; false, with *times left
// as it was, when they cannot be read.
bool ReadFileTimes(const std::string& path, FileTimes* times);
bool ReadFileTimes(int fd, FileTimes* times);

// Sets the last-access and last-write times (the creation time cannot be set). A time of 0
// records none: the file keeps its current one. followLink false sets a link's own times.
bool RestoreFileTimes(const std::string& path, const FileTimes& times, bool followLink = true);
bool RestoreFileTimes(int fd, const FileTimes& times);

// MS-DOS date (high word) and time (low word) of a moment, in local time. Seconds are kept
// halved, so odd seconds are rounded down; moments before 1980 become 1980-01-01 00:00:00.
uint32_t ToDosDateTime(time_t moment);
time_t FromDosDateTime(uint32_t dosDateTime);

}  // namespace tivolk
