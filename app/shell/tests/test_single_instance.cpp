// One program per data folder: a later start is refused and asks the first to show itself,
// over a channel that only the user reaches and that no slow peer holds up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/SingleInstance.h"
#include "platform/base/RegularFile.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

sockaddr_un SocketAddress(const fs::path& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / SingleInstance::kSocketName).string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A connection to the folder's channel that sends nothing; -1 when it cannot be made.
int ConnectIdle(const fs::path& folder) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = SocketAddress(folder);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What the other side sends until it closes the connection; "timeout" when it does not close.
std::string ReadToEnd(int fd) {
    std::string text;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            return "timeout";
        char bytes[64];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0)
            return text;
        text.append(bytes, static_cast<size_t>(n));
    }
}

TEST(SingleInstance, ALaterStartIsRefusedAndShowsTheFirst) {
    TempDir folder("varnel_single_");
    TempDir other("varnel_single_");
    const fs::path socketFile = folder.path() / SingleInstance::kSocketName;
    std::atomic<int> shown{0};
    auto first = std::make_unique<SingleInstance>(folder.path().string());
    ASSERT_EQ(first->Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kFirst);
    EXPECT_TRUE(first->Listening());
    EXPECT_TRUE(fs::exists(folder.path() / SingleInstance::kLockFileName));
    // The channel is a socket file that only its user may open.
    struct stat st {};
    ASSERT_EQ(lstat(socketFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());

    for (int start = 1; start <= 2; ++start) {
        SingleInstance later(folder.path().string() + "/");
        EXPECT_EQ(later.Acquire([] { ADD_FAILURE() << "a refused start was asked to show"; }),
                  SingleInstance::Result::kAlreadyRunning);
        EXPECT_TRUE(later.Signalled());
        EXPECT_TRUE(WaitFor([&] { return shown.load() == start; }));
    }
    // Another folder is another program.
    SingleInstance elsewhere(other.path().string());
    EXPECT_EQ(elsewhere.Acquire({}), SingleInstance::Result::kFirst);

    // Once the first has ended (its lock file stays behind, its socket file goes), a start is
    // the first again; so it is over a socket file that a killed run left behind.
    first.reset();
    EXPECT_FALSE(fs::exists(socketFile));
    {
        SingleInstance next(folder.path().string());
        EXPECT_EQ(next.Acquire({}), SingleInstance::Result::kFirst);
        ASSERT_TRUE(fs::exists(socketFile));
        fs::rename(socketFile, folder.path() / "kept");
    }
    fs::rename(folder.path() / "kept", socketFile);
    SingleInstance afterCrash(folder.path().string());
    EXPECT_EQ(afterCrash.Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kFirst);
    SingleInstance later(folder.path().string());
    EXPECT_EQ(later.Acquire({}), SingleInstance::Result::kAlreadyRunning);
    EXPECT_TRUE(later.Signalled());
    EXPECT_TRUE(WaitFor([&] { return shown.load() == 3; }));
}

// What stands at the lock's or the socket's name and is not what the program makes there (a
// folder, a link, a pipe, a regular file in the socket's place) is moved aside as it is, never
// followed nor emptied, so the first start holds the lock and listens: a later start is refused
// and shows the first.
TEST(SingleInstance, WhatStandsAtTheLocksOrTheSocketsNameIsMovedAside) {
    CapturingLog log;
    TempDir folder("varnel_single_");
    const fs::path outside = folder.path() / "outside.txt";
    WriteWholeFile(outside, "the user's");
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> moved;  // the entry, as it is, at its new name
        bool atTheLock;
    };
    const Kind kinds[] = {
        {"a folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             WriteWholeFile(at / "inside", "kept");
         },
         [](const fs::path& at) { return ReadWholeFile(at / "inside") == "kept"; }, true},
        {"a link", [&](const fs::path& at) { fs::create_symlink(outside, at); },
         [&](const fs::path& at) { return fs::read_symlink(at) == outside; }, true},
        {"a dangling link",
         [&](const fs::path& at) { fs::create_symlink(folder.path() / "nowhere", at); },
         [&](const fs::path& at) { return fs::is_symlink(at); }, true},
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }, true},
        {"a regular file", [](const fs::path& at) { WriteWholeFile(at, "a file"); },
         [](const fs::path& at) { return ReadWholeFile(at) == "a file"; }, false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::vector<const char*> names = {SingleInstance::kSocketName};
        if (kind.atTheLock)
            names.push_back(SingleInstance::kLockFileName);
        for (const char* name : names) {
            fs::remove(folder.path() / name);
            kind.make(folder.path() / name);
        }
        std::atomic<int> shown{0};
        {
            SingleInstance first(folder.path().string());
            ASSERT_EQ(first.Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kFirst);
            EXPECT_TRUE(first.Listening());
            SingleInstance later(folder.path().string());
            EXPECT_EQ(later.Acquire({}), SingleInstance::Result::kAlreadyRunning);
            EXPECT_TRUE(later.Signalled());
            EXPECT_TRUE(WaitFor([&] { return shown.load() == 1; }));
        }
        for (const char* name : names) {
            const fs::path aside = folder.path() / (std::string(name) + ".damaged");
            EXPECT_TRUE(kind.moved(aside)) << name;
            fs::remove_all(aside);
        }
        EXPECT_EQ(ReadWholeFile(outside), "the user's");
    }
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
    EXPECT_EQ(log.CountContaining("was moved to"), 9u);
}

// Without a usable lock file (here its name holds a folder, and every name it could be moved
// to is taken) the first start goes on and still answers later starts; without a folder there
// is neither lock nor channel, every start goes on and the log says why.
TEST(SingleInstance, WithoutALockFileTheFirstStillAnswers) {
    CapturingLog log;
    TempDir folder("varnel_single_");
    const std::string lock = (folder.path() / SingleInstance::kLockFileName).string();
    fs::create_directory(lock);
    fs::create_directory(lock + ".damaged");
    for (int number = 2; number <= plat::kMaxAsideNames; ++number)
        fs::create_directory(lock + ".damaged-" + std::to_string(number));
    std::atomic<int> shown{0};
    SingleInstance first(folder.path().string());
    EXPECT_EQ(first.Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kUnlocked);
    SingleInstance later(folder.path().string());
    EXPECT_EQ(later.Acquire({}), SingleInstance::Result::kAlreadyRunning);
    EXPECT_TRUE(later.Signalled());
    EXPECT_TRUE(WaitFor([&] { return shown.load() == 1; }));

    const std::string missing = (folder.path() / "no-such-folder").string();
    SingleInstance alone(missing);
    EXPECT_EQ(alone.Acquire({}), SingleInstance::Result::kUnlocked);
    EXPECT_FALSE(alone.Listening());
    EXPECT_EQ(log.CountContaining("no channel for later starts"), 1u);
}

// Connections that send nothing neither hold up a later start nor stay for long: each has its
// own deadline, and beyond kMaxWaiting the oldest goes. One that asks and leaves before the
// answer is served, and its leaving harms nothing.
TEST(SingleInstance, NoPeerHoldsUpOrEndsTheListener) {
    TempDir folder("varnel_single_");
    std::atomic<int> shown{0};
    SingleInstance first(folder.path().string(), 1h);
    ASSERT_EQ(first.Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kFirst);
    std::vector<int> idle;
    for (size_t i = 0; i <= SingleInstance::kMaxWaiting; ++i) {
        idle.push_back(ConnectIdle(folder.path()));
        ASSERT_GE(idle.back(), 0);
    }
    EXPECT_EQ(ReadToEnd(idle[0]), "") << "the oldest made room";
    SingleInstance later(folder.path().string(), 20s);
    EXPECT_EQ(later.Acquire({}), SingleInstance::Result::kAlreadyRunning);
    EXPECT_TRUE(later.Signalled());
    EXPECT_TRUE(WaitFor([&] { return shown.load() == 1; }));
    for (int fd : idle)
        close(fd);
    const int hasty = ConnectIdle(folder.path());
    ASSERT_GE(hasty, 0);
    ASSERT_EQ(write(hasty, "SHOW", 4), 4);
    close(hasty);
    EXPECT_TRUE(WaitFor([&] { return shown.load() == 2; }));

    TempDir quickFolder("varnel_single_");
    SingleInstance quick(quickFolder.path().string(), 10ms);
    ASSERT_EQ(quick.Acquire({}), SingleInstance::Result::kFirst);
    const int fd = ConnectIdle(quickFolder.path());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadToEnd(fd), "") << "closed at its deadline";
    close(fd);
}

// A process of another user (the tests run as root, which can become one): it cannot reach the
// channel, is refused when the files are opened to it, and a socket it puts in the channel's
// place is never taken for the running program.
TEST(SingleInstance, AnotherUserNeitherReachesNorStandsInForTheChannel) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the right to run as another user";
    constexpr uid_t kOther = 65534;
    CapturingLog log;
    TempDir folder("varnel_single_");
    const fs::path socketFile = folder.path() / SingleInstance::kSocketName;
    std::atomic<int> shown{0};
    SingleInstance first(folder.path().string());
    ASSERT_EQ(first.Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kFirst);
    const sockaddr_un address = SocketAddress(folder.path());

    // In the child, as the other user: 0 when the first program answered "OK", 1 when it did
    // not, 2 when no connection could be made. Only async-signal-safe calls.
    auto askAsOther = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setresgid(kOther, kOther, kOther) != 0 || setresuid(kOther, kOther, kOther) != 0)
                _exit(3);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                _exit(2);
            // The first program may have closed a refused connection already.
            (void)!send(fd, "SHOW", 4, MSG_NOSIGNAL);
            shutdown(fd, SHUT_WR);
            char answer[2] = {0, 0};
            _exit(read(fd, answer, 2) == 2 && answer[0] == 'O' && answer[1] == 'K' ? 0 : 1);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(askAsOther(), 2) << "the folder and the socket are the user's alone";
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(socketFile, fs::perms::all);
    EXPECT_EQ(askAsOther(), 1);
    EXPECT_EQ(log.CountContaining("a connection of user 65534 was refused"), 1u);

    // The other user puts a socket that answers "OK" in the channel's place.
    int ready[2];
    int stop[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
    const pid_t squatter = fork();
    if (squatter == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(stop[1]);
        if (setresgid(kOther, kOther, kOther) != 0 || setresuid(kOther, kOther, kOther) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        unlink(address.sun_path);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 4) != 0)
            _exit(2);
        (void)!write(ready[1], "r", 1);
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0 || p[1].revents)
                _exit(0);
            const int peer = accept(fd, nullptr, nullptr);
            (void)!send(peer, "OK", 2, MSG_NOSIGNAL);
            close(peer);
        }
    }
    close(ready[1]);
    close(stop[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    for (bool ownedByUs : {false, true}) {
        if (ownedByUs) {
            EXPECT_EQ(lchown(socketFile.c_str(), geteuid(), getegid()), 0);
        }
        SingleInstance later(folder.path().string());
        EXPECT_EQ(later.Acquire({}), SingleInstance::Result::kAlreadyRunning);
        EXPECT_FALSE(later.Signalled()) << ownedByUs;
    }
    EXPECT_EQ(log.CountContaining("is not a socket of this user"), 1u);
    EXPECT_EQ(log.CountContaining("is served by user 65534"), 1u);
    close(stop[1]);
    close(ready[0]);
    int status = -1;
    waitpid(squatter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(shown.load(), 0);
}

}  // namespace
