/*
 * Checks the proxy's system queries, from marker parsing and folder trees to the process search
 * and the desktop. The tests build small worlds of their own, such as a temporary folder, a folder
 * shaped like a process list, changed environment variables or a desktop kept in memory, and
 * compare exact results. Where a failure is hard to provoke from outside, a replacement function
 * is passed in, as for the random source. Changes to the environment and to the retry pause affect
 * the whole process, so they are undone afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/dirs/Version.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/SysQuery.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder of the test's own (testsupport/TempDir.h).
class SysQueryFolder : public ::testing::Test {
protected:
    std::wstring W(const fs::path& p) const { return p.wstring(); }
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

    TempDir temp_{"sysq-"};
    const fs::path root_ = temp_.path();
};

// --- Markers ---------------------------------------------------------------------------

struct CutCase {
    std::string text, start, end;
    bool found;
    // rest is what text holds after the call. On success that is the part behind the end marker,
    // so repeated calls can walk through a text; whatever stood before the start marker is lost,
    // as the x in "x(y)z". On failure the text stays whole.
    std::string between, rest;
};

TEST(SysQueryMarkers, CutBetweenMarkers) {
    const CutCase cases[] = {
        {"x(y)z", "(", ")", true, "y", "z"},
        {"a<<b>>c<<d>>", "<<", ">>", true, "b", "c<<d>>"},
        {"x(yz", "(", ")", false, "", "x(yz"},
        {"x)y(z", "(", ")", false, "", "x)y(z"},  // the end marker only counts after the start
        {"()", "(", ")", true, "", ""},
    };
    TivolkProxy proxy;
    for (const CutCase& c : cases) {
        std::string text = c.text;
        std::string between;
        EXPECT_EQ(proxy.CutBetweenMarkers(text, c.start, c.end, &between), c.found) << c.text;
        EXPECT_EQ(between, c.between) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

struct FindCase {
    std::string text, start, end;
    size_t cursor;
    // A span has to be shorter than limit: with 3 the two characters "ab" are found, with 2 they
    // are not.
    int limit;
    bool found;
    std::string between;
    size_t cursorAfter;
};

TEST(SysQueryMarkers, FindBetweenMarkers) {
    // In the second case "ab" is too long, so the cursor goes just behind the first bracket, to 1,
    // and the search finds the next one at 4. "abcdef" is too long as well, the cursor stands at
    // 5, and no further bracket follows. With an empty start marker this step would be zero bytes
    // long, so the search gives up instead.
    const FindCase cases[] = {
        {"[ab][abcdef]", "[", "]", 0, 3, true, "ab", 4},
        {"[ab][abcdef]", "[", "]", 0, 2, false, "", 5},  // both pairs skipped
        {"[ab][abcdef]", "[", "]", 4, 10, true, "abcdef", 12},
        {"[abc][d]", "[", "]", 0, 2, true, "d", 8},
        {"[ab]", "[", "]", 9, 10, false, "", 9},
        {"[ab", "[", "]", 0, 10, false, "", 0},
        {"ab]cd]", "", "]", 0, 5, true, "ab", 3},
        {"ab]cd]", "", "]", 0, 1, false, "", 0},  // an empty start marker cannot skip
    };
    TivolkProxy proxy;
    for (const FindCase& c : cases) {
        size_t cursor = c.cursor;
        std::string between;
        EXPECT_EQ(proxy.FindBetweenMarkers(c.text, &cursor, c.start, c.end, c.limit, &between),
                  c.found)
            << c.text << " limit " << c.limit;
        EXPECT_EQ(between, c.between) << c.text << " limit " << c.limit;
        EXPECT_EQ(cursor, c.cursorAfter) << c.text << " limit " << c.limit;
    }
}

// --- Program path and version -------------------------------------------------------

TEST(SysQueryProgram, PathFolderAndVersion) {
    TivolkProxy proxy;
    std::wstring path = proxy.GetModulePath();
    std::wstring dir = proxy.GetModuleDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'/');
    // Holds only if the test program is built under the name tivolk_tests; the live process test
    // further down needs that too.
    EXPECT_EQ(dir + L"tivolk_tests", path);

    std::wstring version = fs::path(VarnelVersion()).wstring();
    EXPECT_EQ(proxy.GetModuleVersion(), version);
    EXPECT_EQ(proxy.GetFileVersionStr(path.c_str()), version);
    uint32_t ms = 0, ls = 0;
    EXPECT_TRUE(proxy.GetFileVersion(path.c_str(), &ms, &ls));

    TempDir temp("sysq-version-");
    const fs::path text = temp.path() / "no-version";
    WriteWholeFile(text, "no version");
    EXPECT_EQ(proxy.GetFileVersionStr(text.wstring().c_str()), L"Err Ver");
    EXPECT_EQ(proxy.GetFileVersionStr(L"/no/such/file"), L"Err Ver");
}

// --- Folder trees ---------------------------------------------------------------------

using SysQueryDirs = SysQueryFolder;

TEST_F(SysQueryDirs, DeleteDirTreeLeavesLinkTargetsAlone) {
    fs::create_directories(root_ / "outside");
    Touch(root_ / "outside" / "keep");
    fs::create_directories(root_ / "tree" / "a" / "b");
    Touch(root_ / "tree" / "a" / "b" / "file");
    Touch(root_ / "tree" / "readonly");
    // On POSIX systems removing a file needs write permission on its folder, not on the file, so
    // this mode must not stop the deletion.
    chmod((root_ / "tree" / "readonly").c_str(), 0444);
    fs::create_directory_symlink(root_ / "outside", root_ / "tree" / "a" / "dirlink");
    fs::create_symlink(root_ / "outside" / "keep", root_ / "tree" / "filelink");

    TivolkProxy proxy;
    proxy.DeleteDirTree(W(root_ / "tree/").c_str());
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree")));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep"));

    // A link given as the tree itself is not followed either.
    fs::create_directory_symlink(root_ / "outside", root_ / "top");
    // A trailing slash makes the system resolve a link at the end of a path, so a call that used
    // the path as given would clear the outside folder.
    proxy.DeleteDirTree(W(root_ / "top/").c_str());
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep"));
}

TEST_F(SysQueryDirs, RemoveEmptyDirsCountsWhatRemains) {
    fs::path d = root_ / "d";
    fs::create_directories(d / "empty");
    fs::create_directories(d / "nested" / "deeper");
    fs::create_directories(d / "full" / "sub");
    Touch(d / "full" / "sub" / "file");
    Touch(d / "file");
    fs::create_directories(root_ / "outside-empty");
    fs::create_directory_symlink(root_ / "outside-empty", d / "link");

    TivolkProxy proxy;
    // Direct entries of d are counted: full counts once although it holds sub and file. nested
    // goes because deeper is removed first and leaves it empty.
    EXPECT_EQ(proxy.RemoveEmptyDirs(W(d).c_str()), 3);  // file, full, link
    EXPECT_TRUE(fs::exists(d));
    EXPECT_FALSE(fs::exists(d / "empty"));
    EXPECT_FALSE(fs::exists(d / "nested"));
    EXPECT_TRUE(fs::exists(d / "full" / "sub" / "file"));
    EXPECT_TRUE(fs::is_symlink(d / "link"));
    EXPECT_TRUE(fs::exists(root_ / "outside-empty"));
    EXPECT_EQ(proxy.RemoveEmptyDirs(W(root_ / "missing").c_str()), 0);
}

TEST_F(SysQueryDirs, CreateDirPathAndCanWritePath) {
    TivolkProxy proxy;
    proxy.CreateDirPath(W(root_ / "x" / "y" / "z//").c_str());
    EXPECT_TRUE(fs::is_directory(root_ / "x" / "y" / "z"));
    proxy.CreateDirPath(L"");

    EXPECT_TRUE(proxy.CanWritePath(W(root_ / "x").c_str()));
    EXPECT_FALSE(proxy.CanWritePath(L"relative/path"));

    // A missing path is looked for six times, with a pause after each failed look.
    static int pauses;
    // Static, so that the lambda can use it without a capture, and set to zero here because it
    // keeps its value if the test runs again in the same process.
    pauses = 0;
    tivolk::RetryPauseFn previous = tivolk::SetRetryPause([](unsigned ms) {
        EXPECT_EQ(ms, 50u);
        ++pauses;
    });
    EXPECT_FALSE(proxy.CanWritePath(W(root_ / "missing").c_str()));
    tivolk::SetRetryPause(previous);
    EXPECT_EQ(pauses, 6);
    // Root may write in spite of the mode bits, so the refusal shows just for other users.
    if (geteuid() != 0) {
        chmod((root_ / "x").c_str(), 0555);
        EXPECT_FALSE(proxy.CanWritePath(W(root_ / "x").c_str()));
        // Without write permission on x its contents could not be deleted afterwards.
        chmod((root_ / "x").c_str(), 0755);
    }
}

// --- Local application data --------------------------------------------------------

class SysQueryAppData : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = getenv(name);
            // getenv gives null for an unset variable, and a std::string must not be built from
            // null. The flag keeps unset apart from set but empty, so TearDown can restore either.
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        }
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST_F(SysQueryAppData, FolderFromEnvironmentAndRefusalOfSmallBuffer) {
    TivolkProxy proxy;
    wchar_t buffer[261];
    setenv("XDG_DATA_HOME", "/data/home/", 1);
    ASSERT_TRUE(proxy.GetLocalAppDataDir(buffer, 261));
    EXPECT_STREQ(buffer, L"/data/home/");

    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
    setenv("HOME", "/home/u", 1);
    ASSERT_TRUE(proxy.GetLocalAppDataDir(buffer, 261));
    EXPECT_STREQ(buffer, L"/home/u/.local/share/");

    // "/home/u/.local/share/" is 21 characters: 22 with the NUL fit, 21 are refused.
    wchar_t guarded[30];
    // The fill marks untouched characters. With 22 allowed, the NUL lands at index 21 and index 22
    // must stay. With 21 the call refuses, and even index 0 keeps its mark.
    std::wmemset(guarded, L'#', 30);
    EXPECT_TRUE(proxy.GetLocalAppDataDir(guarded, 22));
    EXPECT_EQ(guarded[22], L'#');
    std::wmemset(guarded, L'#', 30);
    EXPECT_FALSE(proxy.GetLocalAppDataDir(guarded, 21));
    EXPECT_EQ(guarded[0], L'#');
    EXPECT_EQ(guarded[21], L'#');
}

// --- Random bytes -------------------------------------------------------------------

TEST(SysQueryRandom, ReportsFailureOfTheSource) {
    TivolkProxy proxy;
    unsigned char canary = 0xA5;
    EXPECT_TRUE(proxy.GenRandomBytes(&canary, 0));
    EXPECT_EQ(canary, 0xA5);
    EXPECT_FALSE(proxy.GenRandomBytes(&canary, -1));
    unsigned char bytes[64] = {};
    EXPECT_TRUE(proxy.GenRandomBytes(bytes, sizeof(bytes)));

    // Has the parameters of getrandom. EIO counts as final, unlike EINTR further down, after which
    // the read is tried again.
    auto failing = [](void*, size_t, unsigned) -> ssize_t {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(tivolk::FillRandom(bytes, sizeof(bytes), failing));

    // Short reads and an interruption still fill the whole buffer.
    static int calls;
    calls = 0;
    auto trickle = [](void* buffer, size_t, unsigned) -> ssize_t {
        // The second call is the interrupted one, so three bytes take four calls: 7, EINTR, 7, 7.
        // The sum 21 also shows that the buffer position moves on, since writing to the first byte
        // each time would give 7.
        if (calls++ == 1) {
            errno = EINTR;
            return -1;
        }
        *static_cast<unsigned char*>(buffer) = 7;
        return 1;
    };
    unsigned char three[3] = {};
    EXPECT_TRUE(tivolk::FillRandom(three, 3, trickle));
    EXPECT_EQ(three[0] + three[1] + three[2], 21);
}

// --- Processes ------------------------------------------------------------------------

using SysQueryProcesses = SysQueryFolder;

TEST_F(SysQueryProcesses, SameExeSkipsThisProcess) {
    // Imitates the layout of /proc, where the link exe in a numbered folder points to the program.
    // The targets need not exist, as the link text is what gets compared.
    auto process = [&](const char* pid, const char* exe) {
        fs::create_directories(root_ / pid);
        fs::create_symlink(exe, root_ / pid / "exe");
    };
    process("200", "/opt/app/Varnel");  // this process
    process("10", "/usr/bin/other");
    process("3000", "/elsewhere/varnel");
    fs::create_directories(root_ / "self");

    // When an own path is given, a match must come from that same path. Process 200 is skipped as
    // the own one and 3000 runs from elsewhere, so nothing is left until 4000 is added below.
    std::wstring found;
    EXPECT_FALSE(
        tivolk::FindProcessExe(root_.string(), L"Varnel", 200, L"/opt/app/Varnel", &found));
    // -1 leaves no process out, and the empty path admits any folder.
    ASSERT_TRUE(tivolk::FindProcessExe(root_.string(), L"VARNEL", -1, L"", &found));
    EXPECT_EQ(found, L"/opt/app/Varnel");  // lowest process id first
    ASSERT_TRUE(tivolk::FindProcessExe(root_.string(), L"Varnel", 200, L"", &found));
    EXPECT_EQ(found, L"/elsewhere/varnel");

    process("4000", "/opt/app/Varnel");
    EXPECT_TRUE(tivolk::FindProcessExe(root_.string(), L"Varnel", 200, L"/opt/app/Varnel", &found));
}

TEST(SysQueryProcessesLive, FindsThisProgram) {
    TivolkProxy proxy;
    std::vector<std::wstring> paths;
    ASSERT_TRUE(proxy.FindProcessesByName(L"TIVOLK_TESTS", &paths));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(fs::path(paths[0]).filename(), "tivolk_tests");
    EXPECT_FALSE(proxy.FindProcessesByName(L"no-such-program-here", &paths));
    // A search without a match leaves the earlier list as it was.
    EXPECT_EQ(paths.size(), 1u);
}

// --- Clipboard and display -----------------------------------------------------------

// A desktop that keeps its clipboard in memory and reports a fixed DPI.
class MemoryDesktop final : public iDesktop {
public:
    explicit MemoryDesktop(int dpi) : dpi_(dpi) {}
    bool SetClipboardText(const std::wstring& text) override {
        text_ = text;
        return true;
    }
    std::wstring GetClipboardText() override { return text_; }
    int ScreenDpi() override { return dpi_; }

    std::wstring text_;

private:
    int dpi_;
};

TEST(SysQueryDesktop, ClipboardAndDpiComeFromTheInstalledDesktop) {
    TivolkProxy proxy;
    EXPECT_FALSE(proxy.SetClipboardText(L"no desktop"));
    EXPECT_EQ(proxy.GetClipboardText(), L"");
    EXPECT_EQ(proxy.GetDpiInfo(), 96);

    MemoryDesktop desktop(144);
    proxy.SetDesktop(&desktop);
    // The length is given because a plain literal would end at the NUL, and the b would not reach
    // the call.
    EXPECT_TRUE(proxy.SetClipboardText(std::wstring(L"a\u563F\0b", 4)));
    EXPECT_EQ(desktop.text_, L"a\u563F");  // up to the first NUL
    desktop.text_ = std::wstring(L"c\0d", 3);
    EXPECT_EQ(proxy.GetClipboardText(), L"c");
    EXPECT_EQ(proxy.GetDpiInfo(), 144);

    MemoryDesktop unknownDpi(0);
    proxy.SetDesktop(&unknownDpi);
    EXPECT_EQ(proxy.GetDpiInfo(), 96);
    // Both desktops are declared after the proxy and so destroyed before it; clearing the pointer
    // keeps it from outliving them.
    proxy.SetDesktop(nullptr);
    EXPECT_EQ(proxy.GetClipboardText(), L"");
}

}  // namespace
