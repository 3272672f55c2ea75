/*
 * Tests the byte-order helpers and the opening and replacing of regular files in platform/base.
 * The file tests work in temporary folders of their own, and the PendingFile ones check the
 * folder's entries as well as contents and errors, so a leftover temporary file fails them too.
 * Steps within a test build on one another: later listings count on the files that earlier steps
 * made or removed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/RegularFile.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

TEST(ByteOrder, LittleAndBigEndianAtAnyAlignment) {
    unsigned char buffer[11] = {};
    // Offset 1 of the 11 bytes leaves room for the eight written and two more behind them.
    plat::StoreLe<uint64_t>(buffer + 1, 0x0102030405060708u);  // unaligned
    EXPECT_EQ(Bytes(buffer + 1, buffer + 9), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(plat::LoadLe<uint64_t>(buffer + 1), 0x0102030405060708u);
    // Narrower loads start at the same byte and so see the number's low end: 8, 7, 6, 5 read as
    // 0x05060708 little-endian and 0x08070605 big-endian.
    EXPECT_EQ(plat::LoadLe<uint32_t>(buffer + 1), 0x05060708u);
    EXPECT_EQ(plat::LoadLe<uint16_t>(buffer + 1), 0x0708u);
    EXPECT_EQ(plat::LoadBe<uint32_t>(buffer + 1), 0x08070605u);

    Bytes out;
    plat::AppendLe<uint16_t>(out, 0x4D42);
    plat::AppendLe<uint32_t>(out, 0xFFFFFFFEu);
    plat::AppendBe<uint32_t>(out, 0x11223344u);
    // Each append adds as many bytes as its type is wide, 2 + 4 + 4 here, so the second value
    // starts at offset 2, where the next check reads it.
    EXPECT_EQ(out, (Bytes{0x42, 0x4D, 0xFE, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(plat::LoadLe<uint32_t>(out.data() + 2), 0xFFFFFFFEu);
}

// Only regular files are opened, at once and in blocking mode; the rest tells why.
TEST(RegularFile, OpensOnlyRegularFilesAndTellsSameFiles) {
    const TempDir temp("varnel_regular_file_");
    const fs::path& dir = temp.path();
    std::ofstream(dir / "a.txt") << "a";
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_hard_link(dir / "a.txt", dir / "b.txt");
    fs::create_symlink(dir / "a.txt", dir / "link");

    const int fd = plat::OpenRegularFile((dir / "a.txt").string(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // F_GETFL shows the descriptor's mode as the caller gets it: later reads must not fail with
    // EAGAIN.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    // Close-on-exec keeps the descriptor out of programs that the process starts.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    // Sameness is that of the file, not of the name: b.txt is a second hard link to a.txt, and
    // "link" is followed to it.
    EXPECT_TRUE(plat::IsSameFile(fd, (dir / "b.txt").string()));
    EXPECT_TRUE(plat::IsSameFile(fd, (dir / "link").string()));
    EXPECT_FALSE(plat::IsSameFile(fd, (dir / "pipe").string()));
    EXPECT_FALSE(plat::IsSameFile(fd, (dir / "missing").string()));
    ::close(fd);
    EXPECT_TRUE(plat::IsSameFile((dir / "link").string(), (dir / "b.txt").string()));
    // Equal names are not enough: with no file there, nothing can be the same.
    EXPECT_FALSE(plat::IsSameFile((dir / "missing").string(), (dir / "missing").string()));

    struct Case {
        const char* name;
        int flags;
        int error;
    };
    // A plain read-only open of a pipe without a writer would wait for one, so a wrong
    // implementation hangs here. With O_RDWR Linux opens a pipe at once, so that case has to be
    // refused by the file's type.
    for (const Case& c : {Case{"pipe", O_RDONLY, EINVAL}, Case{"pipe", O_RDWR, EINVAL},
                          Case{".", O_RDONLY, EISDIR}, Case{"missing", O_RDONLY, ENOENT}}) {
        // Cleared so that an error left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(plat::OpenRegularFile((dir / c.name).string(), c.flags), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

TEST(RegularFile, PendingFileReplacesWholeOrLeavesNothing) {
    const TempDir temp("varnel_pending_");
    const fs::path& dir = temp.path();
    const auto entries = [&dir] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A folder is listed in no particular order; sorting lets the lists be compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    {
        std::ofstream(dir / "out.txt") << "old";
        plat::PendingFile file((dir / "out.txt").string());
        ASSERT_TRUE(file.Write("new bytes"));
        EXPECT_EQ(read(dir / "out.txt"), "old") << "the destination waits for Commit";
        EXPECT_EQ(entries().size(), 2u) << "the temporary file sits beside it";
        EXPECT_FALSE(file.Write("again")) << "once only";
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(read(dir / "out.txt"), "new bytes");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "out.txt").c_str(), &st), 0);
        // The mask can be read only by setting it, so the second call puts it back. A mask of 022
        // makes the expected mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the usual permissions, not 0600";
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
    {
        // The block ends the object's life before the folder is listed, so its destructor must
        // have removed the temporary file.
        plat::PendingFile dropped((dir / "dropped.txt").string());
        ASSERT_TRUE(dropped.Write("x"));
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"}) << "dropped without Commit";
    {
        const std::string longName(255, 'n');  // the longest name a folder takes
        // A temporary name made by lengthening this one would be too long to create, so Write
        // succeeds only if the name is formed otherwise.
        plat::PendingFile file((dir / longName).string());
        ASSERT_TRUE(file.Write("x"));
        ASSERT_TRUE(file.Commit());
        // Removed again because the listing further down does not expect it.
        fs::remove(dir / longName);
    }

    // Failures (the tests run as root: a folder that is a regular file stops even root).
    plat::PendingFile underFile((dir / "out.txt" / "a.txt").string());
    EXPECT_FALSE(underFile.Write("x"));
    EXPECT_EQ(underFile.Error(), ENOTDIR);
    // A failed Write leaves nothing to put in place, so Commit has to fail as well.
    EXPECT_FALSE(underFile.Commit());
    // What is there and is not a regular file is refused before anything is written: a
    // folder, and a pipe (which a rename would have replaced, as it would a device).
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    for (const auto& [name, error] : {std::pair{"folder", EISDIR}, std::pair{"pipe", EINVAL}}) {
        plat::PendingFile onto((dir / name).string());
        EXPECT_FALSE(onto.Write("x")) << name;
        EXPECT_EQ(onto.Error(), error) << name;
        EXPECT_FALSE(onto.Commit()) << name;
    }
    // The refused writes left no temporary file, and folder and pipe are still there under their
    // names.
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "out.txt", "pipe"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// A name that is a link writes the file the link names, and the link stays; a file replaced
// keeps its permissions.
TEST(RegularFile, PendingFileWritesThroughLinksAndKeepsPermissions) {
    const TempDir temp("varnel_pending_links_");
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "elsewhere");
    WriteWholeFile(dir / "elsewhere" / "target.txt", "old");
    // A relative target counts from the link's own folder, not from the working directory, so
    // resolving it wrongly would miss target.txt.
    fs::create_symlink("elsewhere/target.txt", dir / "relative");
    fs::create_symlink(dir / "relative", dir / "chained");
    // The target does not exist yet but its folder does, so writing through the link creates
    // made.txt.
    fs::create_symlink(dir / "elsewhere" / "made.txt", dir / "dangling");
    // The link names itself, so following it never reaches a file.
    fs::create_symlink("loop", dir / "loop");
    const auto write = [](const fs::path& path, const std::string& bytes) {
        plat::PendingFile file(path.string());
        // Answers 0 or the error number; after a failed Write the && skips Commit, so the error is
        // the one Write met.
        return file.Write(bytes) && file.Commit() ? 0 : file.Error();
    };
    EXPECT_EQ(write(dir / "relative", "through one link"), 0);
    EXPECT_EQ(ReadWholeFile(dir / "elsewhere" / "target.txt"), "through one link");
    EXPECT_EQ(write(dir / "chained", "through two"), 0);
    EXPECT_EQ(ReadWholeFile(dir / "elsewhere" / "target.txt"), "through two");
    EXPECT_EQ(write(dir / "dangling", "made"), 0);
    EXPECT_EQ(ReadWholeFile(dir / "elsewhere" / "made.txt"), "made");
    EXPECT_EQ(write(dir / "loop", "x"), ELOOP);
    for (const char* link : {"relative", "chained", "dangling", "loop"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;

    // Links through to a folder are refused as the folder is.
    fs::create_directory_symlink(dir / "elsewhere", dir / "folder");
    EXPECT_EQ(write(dir / "folder", "x"), EISDIR);
    EXPECT_TRUE(fs::is_symlink(dir / "folder"));

    const fs::path secret = dir / "secret.txt";
    WriteWholeFile(secret, "mine");
    // Mode 0600 differs from what a new file gets under a usual mask (0644 with 022), so the check
    // below tells kept permissions from fresh ones.
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(write(secret, "still mine"), 0);
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> names;
    // Both folders are listed, since a write through a link could leave its temporary file beside
    // the target instead of beside the link.
    for (const fs::path& folder : {dir, dir / "elsewhere"})
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"chained", "dangling", "elsewhere",
                                               "elsewhere/made.txt", "elsewhere/target.txt",
                                               "folder", "loop", "relative", "secret.txt"}))
        << "no temporary file is left";
}

// A file that outgrows the file size limit fails with EFBIG, and what was there stays.
TEST(RegularFile, PendingFileBeyondTheFileSizeLimitLeavesTheOldFile) {
    const TempDir temp("varnel_pending_limit_");
    const fs::path file = temp.path() / "out.txt";
    WriteWholeFile(file, "old");
    // The function answers an empty text for the expected failure and otherwise says what
    // happened, which the check below then prints. The 10000 bytes are well over the limit of
    // 4096.
    const std::string found = UnderFileSizeLimit(4096, [&file]() -> std::string {
        plat::PendingFile pending(file.string());
        if (pending.Write(std::string(10000, 'x')))
            return "written beyond the limit";
        return pending.Error() == EFBIG ? "" : "error " + std::to_string(pending.Error());
    });
    EXPECT_EQ(found, "");
    EXPECT_EQ(ReadWholeFile(file), "old");
    // The pending file's life ended with the function above, so out.txt alone may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

}  // namespace
