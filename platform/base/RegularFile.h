#pragma once
// Opening the files that the program reads and writes by name, reading one whole within a
// limit, moving one aside without replacing another, telling whether two names are one file,
// and writing a file whole so that nobody sees it half written. Every file
// service opens through OpenRegularFile: a folder, a pipe or a device at the path is refused
// at once, never waited on.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Opens the file at path with open(2)'s flags and mode (O_CLOEXEC added), without blocking (a
// pipe without a peer would hold the open forever), keeps it only when it is a regular file
// and gives it back in blocking mode. -1 with errno set when it was not opened; what is not a
// regular file gives EISDIR (a folder) or EINVAL. An interrupted open is resumed.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// Reads the regular file at path (opened as above) whole when it holds at most limit bytes;
// never more than limit + 1 bytes are read. 0 with bytes holding it, else an errno (EFBIG:
// larger than limit) with bytes empty. An interrupted read is resumed.
int ReadRegularFile(const std::string& path, size_t limit, std::string& bytes);

// Renames what is at path (a file, a folder, a link) to the first free name of path + suffix,
// then path + suffix + "-2" up to "-<kMaxAsideNames>", never replacing anything: the name
// taken, or "" with errno set (EEXIST: every name is taken).
inline constexpr int kMaxAsideNames = 100;
std::string MoveAside(const std::string& path, const std::string& suffix);

// Whether path (links followed) names the file open as fd, or the same file as other: writing
// one would destroy the other. False when either cannot be examined.
bool IsSameFile(int fd, const std::string& path);
bool IsSameFile(const std::string& path, const std::string& other);

// A file written whole under a temporary name in its destination's folder (".name.XXXXXX",
// the name cut to 200 bytes; created new with the usual permissions, or with those of the
// file it replaces) and moved onto the destination by Commit. Until then the destination is
// untouched; a write or move that fails, or an object dropped without Commit, leaves no
// temporary file behind. Error() gives the errno of the first failure: among them ENOSPC (a
// full disk), EFBIG (a file size limit, where SIGXFSZ is ignored), EACCES or EROFS (a folder
// that cannot be written), ENOTDIR or ENOENT (no such folder).
//
// A symbolic link at the destination is followed (a chain of at most kMaxLinks): the file it
// names is the one written, in that file's folder, and the link stays. What is at the
// destination must be a regular file, or nothing: a folder is refused with EISDIR, anything
// else (a device, a pipe, a socket) with EINVAL, before anything is written. One thread per
// object.
class PendingFile {
public:
    explicit PendingFile(std::string destination);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file and writes the bytes to it (flushed to the disk); false when
    // the destination is refused (above) or the file could not be created, written, flushed or
    // closed (the temporary file is then gone). Once only.
    bool Write(std::string_view bytes);
    // Renames the written file onto the destination; false when nothing was written or the
    // rename failed (the temporary file is then gone).
    bool Commit();

    static constexpr int kMaxLinks = 40;

    const std::string& Destination() const { return destination_; }
    int Error() const { return error_; }

private:
    void Discard();

    std::string destination_;
    std::string target_;  // the destination with its links followed (Write)
    std::string temporary_;
    int error_ = 0;
    bool written_ = false;
};

}  // namespace plat
