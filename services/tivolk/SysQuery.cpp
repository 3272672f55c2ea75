/*
 * Answers questions about the process and its system, and does small file, folder and text jobs
 * for TivolkProxy. The program's own path is worked out once and kept; the module folder, the
 * version queries and the search for a second running instance all build on it. Process searches
 * read the exe links below a proc folder. Clipboard and DPI calls go through one shared desktop
 * pointer and fall back to a plain answer while none is installed. Folder jobs work on trimmed
 * paths and do not follow links found inside the tree.
 */
#include "services/tivolk/SysQuery.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "foundation/dirs/ProgramDir.h"
#include "foundation/dirs/UserDataDir.h"
#include "foundation/dirs/Version.h"
#include "services/tivolk/CpuCount.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TextConv.h"
#include "services/tivolk/TivolkProxy.h"

namespace fs = std::filesystem;

namespace tivolk {
namespace {

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one. Case is folded one character at a time, by the rules of the current C locale.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) ==
                      std::towlower(static_cast<wint_t>(y));
           });
}

}  // namespace

// Worked out at the first call and kept, so the returned reference stays valid and later calls
// cost nothing.
const std::wstring& ModulePath() {
    static const std::wstring path = FromAnsiPath(ExecutablePath());
    return path;
}

const std::wstring& ModuleDir() {
    static const std::wstring dir = [] {
        const std::wstring& path = ModulePath();
        size_t slash = path.rfind(L'/');
        // The final slash is kept, so a file name can be appended directly: "/opt/app/tool" gives
        // "/opt/app/". A path without a slash gives an empty folder.
        return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }();
    return dir;
}

// A source may deliver less than asked, so the loop goes on with the rest: of 300 bytes, a first
// call may bring 256 and the next 44. An interrupted call is repeated. A result of 0 counts as
// failure, as the loop could otherwise spin forever. After a failure the buffer may be partly
// filled.
bool FillRandom(void* buffer, size_t length, RandomSource source) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        ssize_t n = source(out, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Finds the first process, by ascending pid, whose executable has the given file name, ignoring
// case. A non-empty samePath must match the full path as well; skipPid is passed over. The path is
// written only on a match.
bool FindProcessExe(const std::string& procRoot, const std::wstring& name, long skipPid,
                    const std::wstring& samePath, std::wstring* path) {
    std::vector<long> pids;
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Only entries made of digits are processes; a proc folder also holds names such as "self"
        // and "meminfo".
        if (!entry.empty() && std::all_of(entry.begin(), entry.end(),
                                          [](unsigned char c) { return std::isdigit(c); }))
            pids.push_back(std::strtol(entry.c_str(), nullptr, 10));
    }
    // Sorted as numbers, so that 9 comes before 10 and the result does not depend on the directory
    // order.
    std::sort(pids.begin(), pids.end());
    for (long pid : pids) {
        if (pid == skipPid)
            continue;
        // The link names the file that is really being run, whatever the process calls itself in
        // its arguments. The call also resets ec, so an error from an earlier pid does not carry
        // over.
        fs::path exe = fs::read_symlink(fs::path(procRoot) / std::to_string(pid) / "exe", ec);
        if (ec)
            continue;  // gone, a kernel thread, or another user's process
        std::wstring exePath = FromAnsiPath(exe.string());
        if (!EqualNoCase(FileNameOf(exePath), name))
            continue;
        if (!samePath.empty() && !EqualNoCase(exePath, samePath))
            continue;
        if (path != nullptr)
            *path = exePath;
        return true;
    }
    return false;
}

}  // namespace tivolk

namespace {

// Random bytes of the kernel; /dev/urandom where getrandom is missing.
ssize_t SystemRandom(void* buffer, size_t length, unsigned int flags) {
    ssize_t n = getrandom(buffer, length, flags);
    if (n >= 0 || errno != ENOSYS)
        return n;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    n = read(fd, buffer, length);
    // close may change errno, but FillRandom looks at it to tell an interrupted read from a real
    // failure.
    int saved = errno;
    close(fd);
    errno = saved;
    return n;
}

// "/a/b//" becomes "/a/b", while "/" stays. The folder functions depend on this: with a slash at
// the end, a link to a folder would be resolved to its target and no longer be recognised as a
// link.
std::string TrimTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Our own deliverables are the ELF files of the program folder; each carries the build's
// version.
bool IsOwnDeliverable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    // Both folders are made canonical, so that links, ".." and a final slash do not make equal
    // folders look different. The file must lie directly in the program folder; a subfolder does
    // not count.
    fs::path dir = fs::canonical(fs::absolute(path, ec).parent_path(), ec);
    if (ec)
        return false;
    fs::path programDir = fs::canonical(tivolk::ToAnsiPath(tivolk::ModuleDir()), ec);
    if (ec || dir != programDir)
        return false;
    static const char kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
    char magic[4] = {};
    std::ifstream file(path, std::ios::binary);
    // A file shorter than 4 bytes fails the read and is refused.
    return file.read(magic, sizeof(magic)) && std::memcmp(magic, kElfMagic, 4) == 0;
}

// "major.minor.build.revision" as the two halves of a fixed file version.
bool ParseVersion(const char* text, uint32_t* ms, uint32_t* ls) {
    // Parts that are missing stay 0: "3.2" gives ms 0x00030002 and ls 0. The outputs are written
    // only if at least one number was read.
    unsigned v[4] = {};
    if (std::sscanf(text, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) < 1)
        return false;
    // Each part has 16 bits; a larger one is capped at 65535 so that it cannot spill into its
    // neighbour's half.
    for (unsigned& part : v)
        part = std::min(part, 0xFFFFu);
    *ms = v[0] << 16 | v[1];
    *ls = v[2] << 16 | v[3];
    return true;
}

// An empty folder that was removed counts nothing; anything else that remains counts 1.
int RemoveEmptyDirsIn(const fs::path& dir) {
    // Returns how many direct entries of dir remain; dir itself is left to the caller. If dir
    // holds an empty folder, a folder with a file in it and one file, the first is removed and the
    // result is 2.
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec)))
        return 0;
    // The entries are collected before any is removed, because it is unspecified whether an open
    // directory iterator sees changes made meanwhile.
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return 0;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    int count = 0;
    for (const fs::directory_entry& entry : entries) {
        // Links are entries of their own: never followed.
        if (fs::is_directory(entry.symlink_status(ec))) {
            // The subfolder is emptied first and removed only if nothing remained. One that could
            // not be listed also reports 0, but the removal then fails if it holds anything, so it
            // is still counted.
            if (RemoveEmptyDirsIn(entry.path()) != 0 || !fs::remove(entry.path(), ec))
                ++count;
        } else {
            ++count;
        }
    }
    return count;
}

// Deletes from the bottom up, since a folder can be removed only when empty. Errors are passed
// over and the rest is still deleted; a folder that keeps an entry stays as well. A path that is
// itself a link or a file is left alone.
void DeleteDirTreeAt(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec)))
        return;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    for (const fs::directory_entry& entry : entries) {
        // A link to a folder is removed as a link; its target is left alone.
        if (fs::is_directory(entry.symlink_status(ec)))
            DeleteDirTreeAt(entry.path());
        else
            fs::remove(entry.path(), ec);
    }
    fs::remove(dir, ec);
}

// The installed desktop (SetDesktop); none until the program's host installs one.
std::atomic<iDesktop*> g_desktop{nullptr};

constexpr int kDefaultDpi = 96;

}  // namespace

bool TivolkProxy::GenRandomBytes(void* buffer, int length) {
    // The sign is checked before the cast, which would turn a negative length into a huge one. A
    // null buffer is accepted for a length of 0.
    if (length < 0 || (buffer == nullptr && length > 0))
        return false;
    return tivolk::FillRandom(buffer, static_cast<size_t>(length), SystemRandom);
}

// The clipboard holds the text up to its first NUL.
bool TivolkProxy::SetClipboardText(const std::wstring& text) {
    // The pointer is loaded once, so the test and the call use the same desktop even if SetDesktop
    // runs in between.
    iDesktop* desktop = g_desktop.load();
    return desktop && desktop->SetClipboardText(std::wstring(text.c_str()));
}

std::wstring TivolkProxy::GetClipboardText() {
    iDesktop* desktop = g_desktop.load();
    return desktop ? std::wstring(desktop->GetClipboardText().c_str()) : std::wstring();
}

void TivolkProxy::SetDesktop(iDesktop* desktop) {
    // Only the pointer is kept: the desktop is not deleted here and must outlive the calls that
    // use it. Null returns to the state without a desktop.
    g_desktop.store(desktop);
}

bool TivolkProxy::IsUserAdmin() {
    // The effective user counts, so a program started with setuid root answers true.
    return geteuid() == 0;
}

// Tells whether the system is Windows NT 6.x (Vista to 8.1). This system never is, and a
// newer system answers false as well, so callers keep to their default path.
bool TivolkProxy::IsWinNT6() {
    return false;
}

bool TivolkProxy::GetFileVersion(const wchar_t* path, uint32_t* ms, uint32_t* ls) {
    // The file only has to pass as one of our own; the numbers then come from VarnelVersion and
    // are not read from the file. Either output may be null, and neither is touched on failure.
    if (path == nullptr || !IsOwnDeliverable(tivolk::ToAnsiPath(path)))
        return false;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!ParseVersion(VarnelVersion(), &high, &low))
        return false;
    if (ms != nullptr)
        *ms = high;
    if (ls != nullptr)
        *ls = low;
    return true;
}

bool TivolkProxy::CanWritePath(const wchar_t* path) {
    if (path == nullptr || path[0] != L'/')
        return false;
    std::string narrow = tivolk::ToAnsiPath(path);
    struct stat st {};
    if (!tivolk::WaitForPath(narrow) || stat(narrow.c_str(), &st) != 0)
        return false;
    // Writing into a folder means adding entries to it.
    int mode = S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
    // AT_EACCESS checks with the effective user and group, as a real open would; a plain access
    // call uses the real ones.
    return faccessat(AT_FDCWD, narrow.c_str(), mode, AT_EACCESS) == 0;
}

int TivolkProxy::CacheCpuCount() {
    return tivolk::CachedCpuCount();
}

std::wstring TivolkProxy::GetModuleDir() {
    return tivolk::ModuleDir();
}

std::wstring TivolkProxy::GetModulePath() {
    return tivolk::ModulePath();
}

std::wstring TivolkProxy::GetModuleVersion() {
    // Kept once it has been read successfully.
    static std::mutex mutex;
    static std::wstring kept;
    std::lock_guard<std::mutex> lock(mutex);
    // An empty string means not read yet. A failed read returns "Err Ver" without keeping it, so
    // the next call tries again.
    if (kept.empty()) {
        std::wstring version = GetFileVersionStr(tivolk::ModulePath().c_str());
        if (version == L"Err Ver")
            return version;
        kept = version;
    }
    return kept;
}

std::wstring TivolkProxy::GetFileVersionStr(const wchar_t* path) {
    uint32_t ms = 0;
    uint32_t ls = 0;
    if (!GetFileVersion(path, &ms, &ls))
        return L"Err Ver";
    char text[48];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    return tivolk::FromAnsiPath(text);
}

// The size counts wide characters, not bytes, and includes the NUL: a folder of 20 characters
// without a final slash needs 22. The buffer is written only on success.
bool TivolkProxy::GetLocalAppDataDir(wchar_t* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return false;
    const std::string dir = DataHome();
    if (dir.empty())
        return false;
    std::wstring wide = tivolk::FromAnsiPath(dir);
    if (wide.back() != L'/')
        wide += L'/';
    // The folder, its '/' and the NUL must fit: a longer path is refused, never cut.
    if (wide.size() + 1 > static_cast<size_t>(size))
        return false;
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = L'\0';
    return true;
}

void TivolkProxy::DeleteDirTree(const wchar_t* path) {
    if (path == nullptr || path[0] == L'\0')
        return;
    DeleteDirTreeAt(TrimTrailingSlashes(tivolk::ToAnsiPath(path)));
}

int TivolkProxy::RemoveEmptyDirs(const wchar_t* path) {
    if (path == nullptr || path[0] == L'\0')
        return 0;
    // The named folder itself stays, even when it ends up empty. A result of 0 also covers a path
    // that is no folder or cannot be listed.
    return RemoveEmptyDirsIn(TrimTrailingSlashes(tivolk::ToAnsiPath(path)));
}

void TivolkProxy::CreateDirPath(const wchar_t* path) {
    if (path == nullptr)
        return;
    std::string narrow = TrimTrailingSlashes(tivolk::ToAnsiPath(path));
    if (narrow.empty() || narrow == "/")
        return;
    std::error_code ec;
    // Missing parents are made too, and an existing folder is no error. A failure is not reported,
    // so a caller that depends on the folder must check for it.
    fs::create_directories(narrow, ec);
}

// Also drops everything before the start marker, so repeated calls walk through the pairs: with
// "<" and ">", "ab<x>cd" yields "x" and leaves "cd". If either marker is missing, text stays
// unchanged.
bool TivolkProxy::CutBetweenMarkers(std::string& text, const std::string& start,
                                    const std::string& end, std::string* between) {
    size_t s = text.find(start);
    if (s == std::string::npos)
        return false;
    s += start.size();
    size_t e = text.find(end, s);
    if (e == std::string::npos)
        return false;
    if (between != nullptr)
        *between = text.substr(s, e - s);
    text.erase(0, e + end.size());
    return true;
}

// Finds the next pair at or after the cursor whose content is shorter than limit, and moves the
// cursor behind its end marker. With "<", ">" and limit 3, "<long><ab>" skips the first pair,
// yields "ab" and leaves the cursor at 10. After a false result the cursor may already have passed
// rejected pairs.
bool TivolkProxy::FindBetweenMarkers(const std::string& text, size_t* cursor,
                                     const std::string& start, const std::string& end, int limit,
                                     std::string* between) {
    if (cursor == nullptr)
        return false;
    for (;;) {
        size_t found = text.find(start, *cursor);
        if (found == std::string::npos)
            return false;
        size_t s = found + start.size();
        size_t e = text.find(end, s);
        if (e == std::string::npos)
            return false;
        // Compared as signed numbers, so a zero or negative limit matches nothing instead of
        // turning into a huge unsigned one.
        if (static_cast<long long>(e - s) < limit) {
            if (between != nullptr)
                *between = text.substr(s, e - s);
            *cursor = e + end.size();
            return true;
        }
        // Skip the pair. An empty start marker matches at the cursor again: no further pair.
        if (s == *cursor)
            return false;
        *cursor = s;
    }
}

bool TivolkProxy::FindProcessesByName(std::wstring fileName, std::vector<std::wstring>* paths) {
    std::wstring path;
    // The -1 excludes no process and the empty path turns off the full path check. The search
    // stops at its first match, so one call appends at most one path; earlier contents of the
    // vector stay.
    if (!tivolk::FindProcessExe("/proc", fileName, -1, L"", &path))
        return false;
    if (paths != nullptr)
        paths->push_back(path);
    return true;
}

bool TivolkProxy::IsSameExeRunning() {
    const std::wstring& self = tivolk::ModulePath();
    // An empty path must stop here, since FindProcessExe takes an empty samePath as no path check
    // at all.
    if (self.empty())
        return false;
    // Another process of the same executable; this process itself does not count.
    return tivolk::FindProcessExe("/proc", tivolk::FileNameOf(self), static_cast<long>(getpid()),
                                  self, nullptr);
}

// The display's effective DPI as the desktop reports it; 96 without one.
int TivolkProxy::GetDpiInfo() {
    iDesktop* desktop = g_desktop.load();
    const int dpi = desktop ? desktop->ScreenDpi() : 0;
    // A desktop that reports 0 or less is treated like a missing one, so callers can divide by the
    // result.
    return dpi > 0 ? dpi : kDefaultDpi;
}
