// The temporary folder of a test: removed with all it holds, and a folder that cannot be removed
// fails the test that owns it instead of staying behind unseen.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Makes `file` (in a folder of its own) unremovable for this user: the immutable flag for root,
// whom permissions do not stop, a folder without write permission for anyone else; and back.
bool SetRemovable(const fs::path& file, bool removable) {
    if (geteuid() != 0)
        return chmod(file.parent_path().c_str(), removable ? 0755 : 0555) == 0;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = removable ? flags & ~FS_IMMUTABLE_FL : flags | FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

TEST(TempDir, IsRemovedWithAllItHolds) {
    fs::path path;
    {
        TempDir dir("varnel_tempdir_");
        path = dir.path();
        EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
        EXPECT_EQ(path.filename().string().rfind("varnel_tempdir_", 0), 0u);
        WriteWholeFile(path / "a" / "b" / "file", "x");
        chmod((path / "a" / "b" / "file").c_str(), 0444);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST(TempDir, AFolderThatCannotBeRemovedFailsTheTestThatOwnsIt) {
    fs::path folder, file;
    bool made = false;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(&failures);
        TempDir dir("varnel_tempdir_");
        folder = dir.path();
        file = folder / "kept" / "data.db";
        WriteWholeFile(file, "x");
        made = SetRemovable(file, false);
    }
    if (!made)
        GTEST_SKIP() << "a file cannot be made unremovable here";
    const bool kept = fs::exists(file);
    // What the test made unremovable it undoes; then the folder goes.
    EXPECT_TRUE(SetRemovable(file, true));
    std::error_code error;
    fs::remove_all(folder, error);
    EXPECT_FALSE(error) << error.message();

    EXPECT_TRUE(kept);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("the temporary folder " + folder.string()), std::string::npos)
        << message;
}

}  // namespace
