/*
 * Drives the logger through its interface with a clock the tests control where the stamps matter,
 * then reads the day files back and compares whole lines. A writer thread appends the lines, so
 * the tests read a file only once the logger has ended or shut down, or else poll until the
 * expected content is there. Texts go in through two variadic helpers, and the fixture gives each
 * test a folder of its own. The last test instead loads the shared library in a child process and
 * checks what that process left behind when it ended.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/fossan/Log.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// LogA takes a va_list, so the variadic arguments are packed here; va_end has to run in the same
// function as va_start, after the call.
void Narrow(iLog* log, const wchar_t* level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log->LogA(level, format, args);
    va_end(args);
}

void Wide(iLog* log, const wchar_t* level, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    log->LogW(level, format, args);
    va_end(args);
}

// A local time as the clock of the calls.
Clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                            int ms) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out itself whether daylight saving time holds on that
    // day; a fixed 0 would shift summer times by an hour in zones that have it.
    tm.tm_isdst = -1;
    // mktime knows whole seconds only, so the milliseconds are added to its result.
    return Clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

// The local day as the eight digits that start a log file's name, such as 20240315. Local time is
// needed because the logger stamps and names by it.
std::string DayOf(Clock::time_point t) {
    const std::time_t seconds = Clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[16];
    std::strftime(name, sizeof(name), "%Y%m%d", &local);
    return name;
}

// The lines of a file, each without its "\r\n"; a line that lacks it is kept as "<cut>".
std::vector<std::string> Lines(const fs::path& path) {
    // A file that does not exist yields no lines rather than an error, so a polling test can call
    // this before the writer has made the file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // The mark keeps a half-written line from equalling an expected one, so a poll that reads
        // too early just tries again.
        if (end == std::string::npos) {
            lines.push_back("<cut>" + text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over both end characters: in "a\r\nb\r\n" the lines start at 0 and 3, and the next
        // start, 6, is the size, which ends the loop without an empty last line.
        start = end + 2;
    }
    return lines;
}

// The folder "log" is not made here, so the logger has to make it. dir_ must stay declared before
// folder_, whose initializer reads it, and the slash at the end is part of what the logger expects
// of a folder.
class LogTest : public ::testing::Test {
protected:
    TempDir dir_{"varnel_log_"};
    std::string folder_ = (dir_.path() / "log").string() + "/";
};

TEST_F(LogTest, FirstAndLastLinesAndStampedLinesPerLevel) {
    // Single-digit parts and 45 ms are chosen to show the padding: 9:05:07 and 45 ms must come out
    // as 09h05m07.045s.
    const auto at = LocalTime(2024, 3, 15, 9, 5, 7, 45);
    {
        fossan::Log log(folder_, [at] { return at; });
        Narrow(&log, L"Error", "value %d of %s", 7, "x");
        Wide(&log, L"Error", L"wide %ls %d", L"text", 8);
    }
    // Nothing here logs at Info: both lines come from the logger itself, the second when the block
    // above ends it.
    EXPECT_EQ(Lines(folder_ + "20240315_Info.log"),
              (std::vector<std::string>{"[09h05m07.045s]This is a first log!",
                                        "[09h05m07.045s]This is a last log!"}));
    EXPECT_EQ(
        Lines(folder_ + "20240315_Error.log"),
        (std::vector<std::string>{"[09h05m07.045s]value 7 of x", "[09h05m07.045s]wide text 8"}));
}

TEST_F(LogTest, CallsAroundMidnightGoToTheFilesOfTheirOwnDays) {
    const auto before = LocalTime(2024, 3, 15, 23, 59, 59, 999);
    const auto after = before + std::chrono::milliseconds(1);
    // The time is held as an atomic tick count, so moving it is no data race, whichever thread
    // asks the clock.
    std::atomic<Clock::rep> now{before.time_since_epoch().count()};
    fossan::Log log(folder_, [&now] { return Clock::time_point(Clock::duration(now.load())); });
    Narrow(&log, L"Debug", "before");
    // The clock moves on while the first line may still be queued. A logger that chose the file
    // when writing, not when called, could put "before" into the next day's file.
    now = after.time_since_epoch().count();
    Narrow(&log, L"Debug", "after");
    log.Shutdown();

    EXPECT_EQ(Lines(folder_ + DayOf(before) + "_Debug.log"),
              std::vector<std::string>{"[23h59m59.999s]before"});
    EXPECT_EQ(Lines(folder_ + DayOf(after) + "_Debug.log"),
              std::vector<std::string>{"[00h00m00.000s]after"});
    // Makes sure the two times really fall on different days, without which the checks above would
    // prove little.
    EXPECT_NE(DayOf(before), DayOf(after));
}

// Texts of 5000 characters must come out as their first 4095. The wide text holds a two-byte and a
// three-byte character and a lone surrogate, which has no UTF-8 form and must become U+FFFD, the
// bytes EF BF BD.
TEST_F(LogTest, LongTextsAreCutAndWideTextIsUtf8) {
    const std::string longNarrow(5000, 'n');
    const std::wstring longWide(5000, L'w');
    {
        fossan::Log log(folder_);
        Narrow(&log, L"Cut", "%s", longNarrow.c_str());
        Wide(&log, L"Cut", L"%ls", longWide.c_str());
        Wide(&log, L"Wide", L"%ls|%ls", L"\u00e9\u6f22", std::wstring(1, wchar_t(0xD800)).c_str());
    }
    std::vector<std::string> cut;
    // This logger runs on the system clock, so the day in the names is not fixed: files are found
    // by what follows its eight digits. The size check keeps substr from throwing on a shorter
    // name.
    for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 8 && name.substr(8) == "_Cut.log")
            cut = Lines(e.path());
        if (name.size() > 8 && name.substr(8) == "_Wide.log") {
            const auto lines = Lines(e.path());
            ASSERT_EQ(lines.size(), 1u);
            // The stamp "[HHhMMmSS.mmms]" is 15 characters long, so the text starts at index 15.
            EXPECT_EQ(lines[0].substr(15), "\xC3\xA9\xE6\xBC\xA2|\xEF\xBF\xBD");
        }
    }
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].substr(15), longNarrow.substr(0, 4095));
    EXPECT_EQ(cut[1].substr(15), std::string(4095, 'w'));
}

TEST_F(LogTest, TwoThreadsTwoLevelsKeepTheirLinesApartAndInOrder) {
    constexpr int kLines = 400;
    const auto at = LocalTime(2024, 6, 1, 12, 0, 0, 0);
    {
        fossan::Log log(folder_, [at] { return at; });
        auto writer = [&log](const wchar_t* level, const char* tag) {
            // The number makes each text differ from the one before it; equal texts would be
            // counted as repeats and the lines would be missing.
            for (int i = 0; i < kLines; ++i)
                Narrow(&log, level, "%s %d", tag, i);
        };
        std::thread debug(writer, L"Debug", "D");
        std::thread error(writer, L"Error", "E");
        debug.join();
        error.join();
    }
    for (const auto& [level, tag] : {std::pair{"Debug", "D"}, std::pair{"Error", "E"}}) {
        const auto lines = Lines(folder_ + "20240601_" + level + ".log");
        // Has to be an ASSERT: the loop below indexes up to kLines - 1.
        ASSERT_EQ(lines.size(), size_t(kLines)) << level;
        for (int i = 0; i < kLines; ++i) {
            EXPECT_EQ(lines[i], "[12h00m00.000s]" + std::string(tag) + " " + std::to_string(i));
        }
    }
}

// A text equal to the last of its level is counted, not written: the count comes when another
// text of the level comes, once a minute while the repeats go on, and at shutdown. Lines of
// other levels do not break a level's count.
TEST_F(LogTest, RepeatedLinesAreCountedNotRepeated) {
    const auto t0 = LocalTime(2024, 6, 1, 12, 0, 0, 0);
    std::atomic<Clock::rep> now{t0.time_since_epoch().count()};
    auto at = [&now, t0](int seconds) {
        now = (t0 + std::chrono::seconds(seconds)).time_since_epoch().count();
    };
    struct Call {
        int second;
        const wchar_t* level;
        const char* text;
    };
    // "refused" is written at 0 s and repeated at 0, 2 and 3 s, so "changed" at 4 s first brings
    // out a count of 3. "changed" repeats at 10, 40 and 64 s; the last comes 60 s after the line
    // and writes a count of 3. The repeat at 65 s stays pending until shutdown. "other" at 66 s
    // comes 65 s after its line, so its count of 1 is written at once.
    const Call calls[] = {
        {0, L"Error", "refused"},  {0, L"Error", "refused"},  {1, L"Debug", "other"},
        {2, L"Error", "refused"},  {3, L"Error", "refused"},  {4, L"Error", "changed"},
        {10, L"Error", "changed"}, {40, L"Error", "changed"}, {64, L"Error", "changed"},
        {65, L"Error", "changed"}, {66, L"Debug", "other"},
    };
    {
        fossan::Log log(folder_, [&now] { return Clock::time_point(Clock::duration(now.load())); });
        for (const Call& call : calls) {
            at(call.second);
            Narrow(&log, call.level, "%s", call.text);
        }
        // Sets the time of the shutdown, which stamps the pending Error count and the last line
        // with 12h01m30.
        at(90);
    }
    EXPECT_EQ(Lines(folder_ + "20240601_Error.log"),
              (std::vector<std::string>{
                  "[12h00m00.000s]refused", "[12h00m04.000s]last line repeated 3 times",
                  "[12h00m04.000s]changed", "[12h01m04.000s]last line repeated 3 times",
                  "[12h01m30.000s]last line repeated 1 times"}));
    EXPECT_EQ(Lines(folder_ + "20240601_Debug.log"),
              (std::vector<std::string>{"[12h00m01.000s]other",
                                        "[12h01m06.000s]last line repeated 1 times"}));
    EXPECT_EQ(Lines(folder_ + "20240601_Info.log"),
              (std::vector<std::string>{"[12h00m00.000s]This is a first log!",
                                        "[12h01m30.000s]This is a last log!"}));
}

TEST_F(LogTest, LinesAfterShutdownAreStillWritten) {
    const auto at = LocalTime(2024, 6, 1, 12, 0, 0, 0);
    fossan::Log log(folder_, [at] { return at; });
    log.Shutdown();
    Narrow(&log, L"Late", "late %d", 1);
    // Read without waiting: after Shutdown the calling thread writes the line itself before the
    // call returns.
    EXPECT_EQ(Lines(folder_ + "20240601_Late.log"),
              std::vector<std::string>{"[12h00m00.000s]late 1"});
}

TEST_F(LogTest, AQueuedLineWakesTheIdleWriter) {
    const auto at = LocalTime(2024, 6, 1, 12, 0, 0, 0);
    // The idle wait outlasts the test: only the queued line can wake the writer.
    fossan::Log log(
        folder_, [at] { return at; }, std::chrono::hours(1));
    // Once this file exists the writer has already taken up the first line, so the line below is
    // queued on its own and not together with it.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder_ + "20240601_Info.log"); }));
    Narrow(&log, L"Idle", "woken %d", 1);
    EXPECT_TRUE(WaitFor([&] {
        return Lines(folder_ + "20240601_Idle.log") ==
               std::vector<std::string>{"[12h00m00.000s]woken 1"};
    }));
}

// A line that cannot be written is lost and the others go on: a pipe at a file's name is not
// waited on (the writer would hang there for good), a folder there is passed over, and past a
// file size limit nothing crashes or spins.
TEST_F(LogTest, ALineThatCannotBeWrittenIsLostAndTheRestGoOn) {
    const auto at = LocalTime(2024, 6, 1, 12, 0, 0, 0);
    // Both obstacles must stand before the logger starts, under the names that the fixed day and
    // the levels give. This call also makes the log folder, which mkfifo needs.
    fs::create_directories(folder_ + "20240601_Folder.log");
    const std::string pipe = folder_ + "20240601_Pipe.log";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    {
        fossan::Log log(folder_, [at] { return at; });
        Narrow(&log, L"Pipe", "into a pipe");
        Narrow(&log, L"Folder", "into a folder");
        Narrow(&log, L"Kept", "kept %d", 1);
        // One writer takes the lines in order, so "kept 1" in its file shows that it got past the
        // pipe and the folder.
        const bool written = WaitFor([&] {
            return Lines(folder_ + "20240601_Kept.log") ==
                   std::vector<std::string>{"[12h00m00.000s]kept 1"};
        });
        if (!written) {
            // Lets a writer stuck on the pipe go.
            const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            EXPECT_TRUE(written);
            log.Shutdown();
            // Closed only after Shutdown: writing to a pipe that has lost its reader raises
            // SIGPIPE.
            close(reader);
        }
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_empty(folder_ + "20240601_Folder.log"));

#if !defined(__SANITIZE_THREAD__)  // it ends a forked child of a threaded process that starts one
    // The first Large line takes 15 + 4095 + 2 = 4112 bytes, 16 more than the limit, so its file
    // ends at exactly 4096 and has no room for the second. The limit holds per file, so Small is
    // still written.
    const std::string found = UnderFileSizeLimit(4096, [&] {
        fossan::Log log(folder_, [at] { return at; });
        Narrow(&log, L"Large", "%s", std::string(fossan::Log::kMaxText, 'x').c_str());
        Narrow(&log, L"Large", "beyond the limit");
        Narrow(&log, L"Small", "within it");
        log.Shutdown();
        return std::string();
    });
    EXPECT_EQ(found, "");
    EXPECT_EQ(Lines(folder_ + "20240601_Small.log"),
              std::vector<std::string>{"[12h00m00.000s]within it"});
    EXPECT_EQ(fs::file_size(folder_ + "20240601_Large.log"), 4096u);
#endif
}

// The library as the program loads it: one logger per process whose files go to log/ in the
// user's data folder; the last line is written when the process ends.
TEST(FossanLibrary, GetLogPtrLogsInTheUsersDataFolderUntilTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start in a fresh process; it finds the parent's
    // data home and marker in its environment.
    static const char kHomeVar[] = "VARNEL_FOSSAN_TEST_HOME";
    std::unique_ptr<TempDir> home;
    // The child inherits the variable and skips this, so it logs into the parent's folder, and
    // only the parent holds the TempDir.
    if (!getenv(kHomeVar)) {
        home = std::make_unique<TempDir>("varnel_fossan_");
        setenv(kHomeVar, home->path().c_str(), 1);
    }
    setenv("XDG_DATA_HOME", getenv(kHomeVar), 1);
    const fs::path logDir = fs::path(getenv(kHomeVar)) / "Varnel" / "log";
    static const char kMarkerVar[] = "VARNEL_FOSSAN_TEST_MARKER";
    if (!getenv(kMarkerVar)) {
        // Process id and time tell this run's line from those of other runs. The child must find
        // it in the environment, as one it built itself would differ.
        const std::string fresh = "marker " + std::to_string(getpid()) + " " +
                                  std::to_string(Clock::now().time_since_epoch().count());
        setenv(kMarkerVar, fresh.c_str(), 1);
    }
    const std::string marker = getenv(kMarkerVar);
    const std::string dayBefore = DayOf(Clock::now());

    // The exit code tells what went wrong: 2 when the library does not load, 3 when GetLogPtr is
    // missing, returns null or gives different pointers. _Exit skips the static destructors, while
    // exit runs them.
    EXPECT_EXIT(
        {
            void* lib =
                dlopen(VARNEL_BIN_DIR "/libFossan.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!lib)
                std::_Exit(2);
            auto getLogPtr = reinterpret_cast<GetLogPtrFn>(dlsym(lib, "GetLogPtr"));
            if (!getLogPtr || !getLogPtr() || getLogPtr() != getLogPtr())
                std::_Exit(3);
            Narrow(getLogPtr(), L"Error", "%s", marker.c_str());
            std::exit(0);  // static objects end: the logger writes its last line
        },
        ::testing::ExitedWithCode(0), "");

    // The child may log on either side of midnight, so the files of both days are read, the
    // earlier first.
    std::vector<std::string> days{dayBefore};
    if (DayOf(Clock::now()) != dayBefore)
        days.push_back(DayOf(Clock::now()));
    auto linesOf = [&](const char* level) {
        std::vector<std::string> texts;
        for (const std::string& day : days) {
            for (const std::string& line : Lines(logDir / (day + "_" + level + ".log"))) {
                texts.push_back(line.size() > 15 ? line.substr(15) : line);
            }
        }
        return texts;
    };
    const auto errors = linesOf("Error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), marker);
    const auto info = linesOf("Info");
    // The check below reads the last but one line, which needs at least two.
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(info[info.size() - 2], "This is a first log!");
    EXPECT_EQ(info.back(), "This is a last log!");
}

}  // namespace
