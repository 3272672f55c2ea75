/*
 * Turns an errno into a failure kind but never into kNone, even for 0, so the caller has to tell
 * success apart before asking.
 */
#include "platform/base/WriteFailure.h"

#include <errno.h>

namespace plat {

WriteFailure WriteFailureOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return WriteFailure::kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return WriteFailure::kNotWritable;
        case EIO:
            return WriteFailure::kIoError;
        default:
            return WriteFailure::kOther;
    }
}

}  // namespace plat
