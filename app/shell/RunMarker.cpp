#include "app/shell/RunMarker.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "services/tablestore/WriteFailureText.h"

RunMarker::RunMarker(std::string folder) {
    if (folder.empty()) {
        // No folder is known: a name relative to the working folder would mark nothing.
        warning_ = std::wstring(kNotMadeText) + L"-";
        LogError("Run marker: no folder for it");
        return;
    }
    if (folder.back() != '/')
        folder += '/';
    path_ = folder + kFileName;
    int fd = plat::OpenRegularFile(path_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    int error = fd < 0 ? errno : 0;
    bool left = error == EEXIST;
    struct stat there {};
    if (left && lstat(path_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        left = false;
        // What no run of the program makes (a folder, a link) marks no run: it is moved aside as
        // it is, never followed, and the marker is made in its place.
        const std::string aside = plat::MoveAside(path_, ".damaged");
        error = aside.empty() ? errno : 0;
        LogError("Run marker %s is not a regular file; %s%s", path_.c_str(),
                 aside.empty() ? "it cannot be moved aside: " : "moved to ",
                 aside.empty() ? std::strerror(error) : aside.c_str());
        if (!aside.empty()) {
            fd = plat::OpenRegularFile(path_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            error = fd < 0 ? errno : 0;
            left = error == EEXIST;  // another start made one meanwhile
        }
    }
    if (fd >= 0) {
        close(fd);
        state_ = State::kMade;
        return;
    }
    if (left) {
        state_ = State::kStale;
        warning_ = kStaleText;
        LogError("Run marker %s was left by an earlier run", path_.c_str());
        return;
    }
    state_ = State::kNotMade;
    warning_ = kNotMadeText + Utf8ToWide(path_) + L"\n" + ErrnoReasonText(error) + L"。";
    LogError("Run marker %s cannot be made: %s", path_.c_str(), std::strerror(error));
}

RunMarker::~RunMarker() {
    if (state_ != State::kNotMade)
        unlink(path_.c_str());
}
