#include "platform/base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool IsSameFile(int fd, const std::string& path) {
    struct stat a {};
    struct stat b {};
    return !path.empty() && ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
           SameInode(a, b);
}

bool IsSameFile(const std::string& path, const std::string& other) {
    struct stat a {};
    struct stat b {};
    return !path.empty() && !other.empty() && ::stat(path.c_str(), &a) == 0 &&
           ::stat(other.c_str(), &b) == 0 && SameInode(a, b);
}

}  // namespace plat
