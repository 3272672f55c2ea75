/*
 * Exercises the module-side bindings to the service library and to the logger: what they return,
 * and which message boxes they show, when the library is absent, lacks its entry point, is
 * replaced by a fake or is really loaded. The bindings keep their instance and the program folder
 * as state of the whole module, so a test sets them up first and clears them before its own
 * objects end. The failure tests count the recorded boxes, which tells a retry at each call from a
 * remembered failure.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/tasks/Task.h"
#include "platform/runtime/MessageBox.h"
#include "testsupport/FakeTivolk.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A program folder of its own for one test; the module's bindings start unloaded.
class ProgramFolder {
public:
    ProgramFolder() {
        SetProgramDir(dir_.path().string());
        SetTivolkPtr(nullptr);
        ReleaseTivolkPtr();
        // Passing 0 makes the binding forget its logger, or its earlier failure to load one, so
        // the next log line tries again.
        GetLogInstance(0);
    }
    // The instances are let go here, before dir_ is destroyed, because members end after the
    // destructor's body.
    ~ProgramFolder() {
        SetTivolkPtr(nullptr);
        ReleaseTivolkPtr();
        GetLogInstance(0);
        SetProgramDir("");
    }
    // Puts a shared object without the expected entry points under the given name.
    void PlaceLibraryWithoutEntries(const char* name) const {
        // The copied file is a real library, so loading it succeeds and only the lookup of the
        // entry point fails. Without options copy_file throws when the target exists, so a name
        // can be placed once per folder.
        fs::copy_file(fs::path(VARNEL_BIN_DIR) / "libPlatformRt.so", dir_.path() / name);
    }

private:
    TempDir dir_{"varnel_bindings_"};
};

using Boxes = std::vector<plat::MessageBoxRecorder::Entry>;

// ASSERT_EQ leaves just this helper when the count is wrong. The loop is then skipped, but the
// calling test goes on.
void ExpectErrorBoxes(const Boxes& boxes, size_t count, const std::wstring& text) {
    ASSERT_EQ(boxes.size(), count);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, L"Error");
        // Only the icon bits are compared, so other flags in the type do not matter.
        EXPECT_EQ(box.type & plat::MB_ICONERROR, plat::MB_ICONERROR);
    }
}

class Owner {
public:
    static constexpr const char* kMsgClassName = "Owner";
    intptr_t OnA(uintptr_t, intptr_t, int&) { return 1; }
};

TEST(TivolkBinding, MissingLibraryShowsItsBoxPerCallAndTheModuleGoesOn) {
    ProgramFolder folder;
    plat::MessageBoxRecorder boxes;

    EXPECT_EQ(GetTivolkPtr(), nullptr);
    EXPECT_EQ(GetModuleDir(), L"");
    EXPECT_EQ(ToUtf8(L"abc"), "");
    EXPECT_EQ(PostBusMessage(MSG_GENERATION_DONE, 0), 0);
    EXPECT_EQ(QueryLocalString("APP\\VERSION"), L"");
    {
        // The owner is declared before the binding, so the binding that points to it is destroyed
        // first. The boxes are counted after this block, so the total of seven also shows that
        // ending a binding that never got subscribed adds no box.
        Owner owner;
        Msg<Owner> msg;
        msg.Subscribe(&owner, 0x88100, &Owner::OnA);
        int handled = 0;
        EXPECT_EQ(msg.Run(0x88100, 0, 0, handled), -1);  // not subscribed; no bus to report to
    }
    // One box per call that needed the library: five calls, Subscribe and Run's diagnostic.
    ExpectErrorBoxes(boxes.Entries(), 7, L"Load Tivolk.dll failed!");
}

TEST(TivolkBinding, LibraryWithoutEntryPointShowsGetProcAddressFailed) {
    ProgramFolder folder;
    folder.PlaceLibraryWithoutEntries("libTivolk.so");
    plat::MessageBoxRecorder boxes;
    // This failure is not remembered: two calls give two boxes, while the logger shows one for
    // several lines.
    EXPECT_EQ(GetTivolkPtr(), nullptr);
    EXPECT_EQ(GetDigestKey("x"), "");
    ExpectErrorBoxes(boxes.Entries(), 2, L"GetProcAddress failed!");
}

TEST(TivolkBinding, QueryLocalStringAsksTheShellWithTheKeyPath) {
    FakeTivolk bus;
    SetTivolkPtr(&bus);
    class Settings final : public iMsg {
    public:
        // The answer travels through lparam, which points to the caller's string. The return value
        // of 0 plays no part in what QueryLocalString gives back.
        intptr_t Run(unsigned int, uintptr_t wparam, intptr_t lparam, int&) override {
            key = BusWParam<MSG_LOCAL_READ_WSTR>(wparam);
            *BusLParam<MSG_LOCAL_READ_WSTR>(lparam) = L"1.0.0.1";
            return 0;
        }
        void Reset() override {}
        std::string key;
    } settings;

    EXPECT_EQ(QueryLocalString("APP\\VERSION"), L"");  // nobody answers
    bus.Subscribe(MSG_LOCAL_READ_WSTR, &settings);
    EXPECT_EQ(QueryLocalString("APP\\VERSION"), L"1.0.0.1");
    EXPECT_EQ(settings.key, "APP\\VERSION");
    // The fake bus is a local object, so the module must drop its pointer before the test returns.
    SetTivolkPtr(nullptr);
}

TEST(TivolkBinding, RealLibraryFromTheProgramFolder) {
    SetProgramDir(VARNEL_BIN_DIR);
    // Any instance set or loaded earlier has to go first, or GetTivolkPtr could hand that one back
    // instead of loading from the folder.
    SetTivolkPtr(nullptr);
    ReleaseTivolkPtr();
    plat::MessageBoxRecorder boxes;
    iTivolkProxy* bus = GetTivolkPtr();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(GetTivolkPtr(), bus);  // one instance per module
    {
        Owner owner;
        Msg<Owner> msg;
        msg.Subscribe(&owner, 0x88100, &Owner::OnA);
        // The 1 is what OnA returns, so the message went through the real bus to the handler.
        EXPECT_EQ(bus->Dispatch(0x88100, 0, 0), 1);
    }
    EXPECT_EQ(bus->Dispatch(0x88100, 0, 0), 0);  // the binding unsubscribed when destroyed
    ReleaseTivolkPtr();
    SetProgramDir("");
    EXPECT_TRUE(boxes.Entries().empty());
}

// The module releases its instance from its static destructors when the process exits, after
// the library's own static objects (loaded later) are gone: the pools and the bus that the
// release ends must still be there.
TEST(TivolkBinding, ModuleEndReleasesTheRealLibraryAtExit) {
    // In this style the child starts the test binary anew instead of going on from a plain fork,
    // so libraries and threads of earlier tests are not carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Job {
        void Run() {}
    };
    // std::exit runs the static destructors under test, and a crash in them ends the child by a
    // signal instead of status 0. The early _Exit(2) skips them and marks a library that did not
    // load. The delayed post of 60000 is still pending at exit.
    EXPECT_EXIT(
        {
            SetProgramDir(VARNEL_BIN_DIR);
            SetTivolkPtr(nullptr);
            iTivolkProxy* bus = GetTivolkPtr();
            if (!bus)
                std::_Exit(2);
            Job job;
            Task<Job> shared;
            Task<Job> wide;
            shared.StartL(&job, &Job::Run);
            wide.StartH(&job, &Job::Run);
            shared.Wait();
            wide.Wait();
            bus->PostDelayed(0x88100, 0, 0, 60000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Records the lines that the level functions hand over.
class FakeLog final : public iLog {
public:
    void LogA(const wchar_t* level, const char* format, va_list args) override {
        // Longer lines are cut to 255 characters. Each byte is then widened on its own, which
        // suits the plain ASCII used here.
        char text[256];
        std::vsnprintf(text, sizeof(text), format, args);
        lines.push_back(level + std::wstring(L":") + std::wstring(text, text + strlen(text)));
    }
    void LogW(const wchar_t* level, const wchar_t* format, va_list args) override {
        wchar_t text[256];
        std::vswprintf(text, 256, format, args);
        // The "(w)" mark shows in the expected lines that the call came through the wide function.
        lines.push_back(level + std::wstring(L"(w):") + text);
    }
    std::vector<std::wstring> lines;
};

TEST(LogBinding, LevelFunctionsPassLevelFormatAndArguments) {
    FakeLog log;
    SetLogInstance(&log);
    LogDebug("d %d", 1);
    LogError("e %s", "two");
    LogFatal("f %03d", 3);
    LogErrorW(L"w %ls %d", L"four", 4);
    SetLogInstance(nullptr);
    // LogFatal with "f %03d" and 3 arrives as level "Fatal" and text "f 003", which shows that the
    // arguments pass through unformatted until the logger expands them.
    EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"Debug:d 1", L"Error:e two", L"Fatal:f 003",
                                                    L"Error(w):w four 4"}));
}

// A missing logger is reported once, not at every line; forgetting it tries again.
TEST(LogBinding, MissingLoggerShowsItsBoxOnceAndLinesAreDropped) {
    ProgramFolder folder;
    plat::MessageBoxRecorder boxes;
    LogError("lost %d", 1);
    // Asking with 1 keeps the remembered failure: it returns null and adds no box.
    EXPECT_EQ(GetLogInstance(1), nullptr);
    LogDebug("lost");
    LogErrorW(L"lost");
    ExpectErrorBoxes(boxes.Entries(), 1, L"Load Fossan.dll failed!");
    GetLogInstance(0);
    LogFatal("lost");
    ExpectErrorBoxes(boxes.Entries(), 2, L"Load Fossan.dll failed!");
}

TEST(LogBinding, LoggerWithoutEntryPointShowsGetProcAddressFailed) {
    ProgramFolder folder;
    folder.PlaceLibraryWithoutEntries("libFossan.so");
    plat::MessageBoxRecorder boxes;
    LogDebug("lost");
    LogDebug("lost");
    // A missing entry point is remembered just as a missing file is, so the second line adds no
    // box.
    ExpectErrorBoxes(boxes.Entries(), 1, L"GetProcAddress failed!");
}

}  // namespace
