/*
 * Runs the tivolk file helpers against real files, folders, links and a pipe in a temporary
 * folder. The fixture swaps the pause between open attempts for a counter, so the retry test can
 * tell a failure given up at once from one that is waited for, without spending real time. One
 * table drives the descriptor and stream forms of the open through the same failures. The other
 * test plants links leading out of a destination folder and reads the outside file back
 * afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "services/tivolk/FileOps.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

int g_pauses = 0;
void CountPause(unsigned) {
    ++g_pauses;
}

class FileOps : public ::testing::Test {
protected:
    void SetUp() override { previous_ = tivolk::SetRetryPause(&CountPause); }
    void TearDown() override { tivolk::SetRetryPause(previous_); }

    std::string P(const std::string& rel) const { return (dir_ / rel).string(); }

    TempDir temp_{"varnel_fileops_"};
    // Refers into temp_, so it must stay declared after it: members are initialised in declaration
    // order.
    const fs::path& dir_ = temp_.path();
    tivolk::RetryPauseFn previous_ = nullptr;
};

}  // namespace

TEST_F(FileOps, OnlyFailuresThatAPauseMayMendAreRetried) {
    WriteWholeFile(dir_ / "file.txt", "text");
    fs::create_directories(dir_ / "folder");
    fs::create_symlink(dir_ / "file.txt", dir_ / "link");
    ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);

    struct Case {
        const char* what;
        std::string path;
        int flags;
        const char* mode;  // the same open with fopen's mode, where there is one
        int error;
    } cases[] = {
        {"name too long", P(std::string(300, 'n')), O_WRONLY | O_CREAT, "wb", ENAMETOOLONG},
        {"folder to write", P("folder"), O_WRONLY | O_CREAT | O_TRUNC, "wb", EISDIR},
        {"folder to read", P("folder"), O_RDONLY, "rb", EISDIR},
        {"below a file", P("file.txt/x"), O_WRONLY | O_CREAT, "wb", ENOTDIR},
        {"file that must be new", P("file.txt"), O_WRONLY | O_CREAT | O_EXCL, nullptr, EEXIST},
        {"link not to be followed", P("link"), O_WRONLY | O_NOFOLLOW, nullptr, ELOOP},
        {"pipe", P("pipe"), O_RDONLY, "rb", EINVAL},
    };
    // A plain read-only open would succeed on a folder and block on a pipe without a writer, so
    // those rows expect an error that the helper itself has to raise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pauses = 0;
        // Cleared so that an error left by the previous row cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(tivolk::OpenRetryFd(c.path, c.flags), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(g_pauses, 0);
        if (c.mode) {
            EXPECT_EQ(tivolk::OpenRetry(c.path, c.mode), nullptr);
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(g_pauses, 0);
        }
    }

    // A file that is not there yet may be being made: it is waited for.
    g_pauses = 0;
    EXPECT_EQ(tivolk::OpenRetryFd(P("missing"), O_RDONLY), -1);
    EXPECT_EQ(g_pauses, tivolk::kRetryAttempts);
}

TEST_F(FileOps, NamesFromOutsideNeverFollowLinks) {
    WriteWholeFile(dir_ / "outside" / "target.txt", "outside");
    fs::create_directories(dir_ / "dest");
    fs::create_symlink(dir_ / "outside" / "target.txt", dir_ / "dest" / "file-link");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "dest" / "folder-link");

    EXPECT_EQ(tivolk::CreateFileNoFollow(P("dest/file-link")), -1);
    // The link leads to a real folder and is still refused, whereas an existing real folder is
    // accepted below.
    EXPECT_FALSE(tivolk::MakeFolderNoFollow(P("dest/folder-link")));
    EXPECT_FALSE(tivolk::MakeFolderNoFollow(P("dest/file-link")));
    // Unchanged text shows the refused create did not truncate the target through the link.
    EXPECT_EQ(ReadWholeFile(dir_ / "outside" / "target.txt"), "outside");

    EXPECT_TRUE(tivolk::MakeFolderNoFollow(P("dest/made")));
    EXPECT_TRUE(tivolk::MakeFolderNoFollow(P("dest/made")));  // already there
    const int fd = tivolk::CreateFileNoFollow(P("dest/made/new.txt"));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(tivolk::WriteAt(fd, reinterpret_cast<const unsigned char*>("new"), 3, 0));
    close(fd);
    EXPECT_EQ(ReadWholeFile(dir_ / "dest" / "made" / "new.txt"), "new");
    EXPECT_EQ(g_pauses, 0);
}
