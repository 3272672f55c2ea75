#include "app/shell/RunMarker.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"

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
    const int fd = plat::OpenRegularFile(path_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        close(fd);
        state_ = State::kMade;
        return;
    }
    const int error = errno;
    if (error == EEXIST) {
        state_ = State::kStale;
        warning_ = kStaleText;
        LogError("Run marker %s was left by an earlier run", path_.c_str());
        return;
    }
    state_ = State::kNotMade;
    warning_ = kNotMadeText + Utf8ToWide(path_ + "\n" + std::strerror(error));
    LogError("Run marker %s cannot be made: %s", path_.c_str(), std::strerror(error));
}

RunMarker::~RunMarker() {
    if (state_ != State::kNotMade)
        unlink(path_.c_str());
}
