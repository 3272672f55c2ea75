#include "platform/base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

namespace plat {

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the symbolic link at path names, as a path from the working folder: its text, or the
// text after the link's own folder when it is relative. "" with errno set when it cannot be
// read.
std::string LinkTarget(const std::string& path) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0)
        return std::string();
    if (n == 0 || static_cast<size_t>(n) >= text.size()) {
        errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return std::string();
    }
    text.resize(static_cast<size_t>(n));
    if (text.front() == '/')
        return text;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? text : path.substr(0, slash + 1) + text;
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

int ReadRegularFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && static_cast<unsigned long long>(st.st_size) > limit)
        error = EFBIG;
    if (error == 0) {
        bytes.reserve(static_cast<size_t>(st.st_size));
        // The file may grow while it is read: one byte past the limit tells.
        char chunk[16384];
        while (error == 0) {
            const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit + 1 - bytes.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            if (n <= 0)
                break;
            bytes.append(chunk, static_cast<size_t>(n));
            if (bytes.size() > limit)
                error = EFBIG;
        }
    }
    if (error != 0)
        bytes.clear();
    ::close(fd);
    return error;
}

std::string MoveAside(const std::string& path, const std::string& suffix) {
    for (int number = 1; number <= kMaxAsideNames; ++number) {
        const std::string aside =
            path + suffix + (number == 1 ? std::string() : '-' + std::to_string(number));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return std::string();
        // A file system that cannot rename without replacing: a second link, then the first
        // one goes (a folder cannot be moved so).
        if (::link(path.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        if (::unlink(path.c_str()) != 0) {
            const int error = errno;
            ::unlink(aside.c_str());
            errno = error;
            return std::string();
        }
        return aside;
    }
    errno = EEXIST;
    return std::string();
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

PendingFile::PendingFile(std::string destination) : destination_(std::move(destination)) {}

PendingFile::~PendingFile() {
    Discard();
}

void PendingFile::Discard() {
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    written_ = false;
}

bool PendingFile::Write(std::string_view bytes) {
    if (written_ || !temporary_.empty() || destination_.empty()) {
        error_ = error_ ? error_ : EINVAL;
        return false;
    }
    // The file a plain write to the destination would reach: links followed.
    target_ = destination_;
    struct stat existing {};
    bool replaces = false;
    for (int links = 0;; ++links) {
        // Nothing there, or a folder on the way that is missing or not one: the create below
        // says which.
        if (::lstat(target_.c_str(), &existing) != 0)
            break;
        if (!S_ISLNK(existing.st_mode)) {
            replaces = true;
            break;
        }
        if (links == kMaxLinks) {
            error_ = ELOOP;
            return false;
        }
        target_ = LinkTarget(target_);
        if (target_.empty()) {
            error_ = errno;
            return false;
        }
    }
    if (replaces && !S_ISREG(existing.st_mode)) {
        error_ = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string name = target_.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) {
        error_ = EISDIR;
        return false;
    }
    name.resize(std::min<size_t>(name.size(), 200));  // room for the suffix in a name's 255 bytes
    // A name nobody else uses: the process, a counter and the clock; O_EXCL settles the rest.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[64];
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::snprintf(suffix, sizeof suffix, ".%ld%04x%06llx", static_cast<long>(::getpid()),
                      counter.fetch_add(1) & 0xFFFF,
                      static_cast<unsigned long long>(now) & 0xFFFFFF);
        temporary_ = folder + "." + name + suffix;
        do {
            fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error_ = errno;
        temporary_.clear();
        return false;
    }
    // A file that was private stays so (an owner it had is beyond a user's reach).
    if (replaces)
        ::fchmod(fd, existing.st_mode & 07777);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        error_ = error;
        Discard();
        return false;
    }
    written_ = true;
    return true;
}

bool PendingFile::Commit() {
    if (!written_) {
        error_ = error_ ? error_ : EINVAL;
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        Discard();
        return false;
    }
    temporary_.clear();
    written_ = false;
    return true;
}

}  // namespace plat
