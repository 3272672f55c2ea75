#pragma once
// Internal helpers of the system queries, shared by the components of the library.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tivolk {

// The running program's executable and its folder (with the trailing '/'), read once.
const std::wstring& ModulePath();
const std::wstring& ModuleDir();

// Fills `buffer` with `length` bytes from a getrandom-like source, taking short reads and
// interruptions in its stride; false when the source fails.
using RandomSource = ssize_t (*)(void* buffer, size_t length, unsigned int flags);
bool FillRandom(void* buffer, size_t length, RandomSource source);

// Looks through the processes listed under `procRoot` ("/proc": one folder per process id,
// each with an "exe" link) in ascending id order, skipping `skipPid`, for the first whose
// executable's file name equals `name` without regard to case and, when `samePath` is not
// empty, whose executable path equals it without regard to case. Stores that path.
bool FindProcessExe(const std::string& procRoot, const std::wstring& name, long skipPid,
                    const std::wstring& samePath, std::wstring* path);

}  // namespace tivolk
