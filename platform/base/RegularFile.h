#pragma once
// Opening the files that the program reads and writes by name, and telling whether two names
// are one file. Every file service opens through OpenRegularFile: a folder, a pipe or a device
// at the path is refused at once, never waited on.
#include <sys/types.h>

#include <string>

namespace plat {

// Opens the file at path with open(2)'s flags and mode (O_CLOEXEC added), without blocking (a
// pipe without a peer would hold the open forever), keeps it only when it is a regular file
// and gives it back in blocking mode. -1 with errno set when it was not opened; what is not a
// regular file gives EISDIR (a folder) or EINVAL. An interrupted open is resumed.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// Whether path (links followed) names the file open as fd, or the same file as other: writing
// one would destroy the other. False when either cannot be examined.
bool IsSameFile(int fd, const std::string& path);
bool IsSameFile(const std::string& path, const std::string& other);

}  // namespace plat
