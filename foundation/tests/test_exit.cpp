#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TempDir.h"

extern char** environ;

namespace {

// Runs a program, its standard error into `errFile`, and waits for it at most `limit` (then
// kills it). The exit status, or -1 when it had to be killed or did not exit normally.
int RunProgram(const std::vector<std::string>& args, const std::string& errFile,
               std::chrono::seconds limit) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -2;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that loads the service library into three modules (each with its own binding,
// subscriptions, tasks and a pending delayed post) and returns from main ends promptly and
// cleanly: no thread is started while it exits (the modules' static destructors use the bus
// and the pools after other modules released theirs), no thread runs at the very end, and no
// sanitizer reports anything.
TEST(ProcessExit, ThreeModulesWithTheServiceLibraryEndCleanly) {
    const std::string tests = VARNEL_TESTS_DIR;
    const TempDir temp("varnel_exit_");
    const std::string errFile = (temp.path() / "stderr.txt").string();
    const int status =
        RunProgram({tests + "/exit_helper", VARNEL_BIN_DIR "/", tests + "/libExitModuleA.so",
                    tests + "/libExitModuleB.so", tests + "/libExitModuleC.so"},
                   errFile, std::chrono::seconds(60));
    std::stringstream err;
    err << std::ifstream(errFile).rdbuf();
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
