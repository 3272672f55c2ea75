// The run marker's three states: made by a clean start, left by a run that did not end, and
// not makeable; the program starts in each, and the marker goes with its owner. What stands at
// its name and is no file is moved aside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/shell/RunMarker.h"
#include "services/tablestore/WriteFailureText.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(RunMarker, MadeStaleOrNotMade) {
    TempDir folder("varnel_marker_");
    const fs::path file = folder.path() / RunMarker::kFileName;
    ASSERT_EQ(RunMarker::kFileName[0], '.') << "hidden";

    // A clean start makes it (for its user only) and takes it away at the end.
    {
        RunMarker marker(folder.path().string());
        EXPECT_EQ(marker.GetState(), RunMarker::State::kMade);
        EXPECT_EQ(marker.Path(), file.string());
        EXPECT_TRUE(marker.Warning().empty());
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(fs::exists(file));

    // A run that never ended left it: a warning, and this run's end takes it away.
    WriteWholeFile(file, "");  // as a killed program leaves it
    {
        RunMarker marker(folder.path().string());
        EXPECT_EQ(marker.GetState(), RunMarker::State::kStale);
        EXPECT_EQ(marker.Warning(), RunMarker::kStaleText);
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(file));
    {
        RunMarker marker(folder.path().string());
        EXPECT_EQ(marker.GetState(), RunMarker::State::kMade) << "the next start is clean";
    }

    // What no run makes at its name (a folder, a link) marks no run: it is moved aside as it is
    // (a link never followed), and the start is clean.
    const fs::path outside = folder.path() / "outside.txt";
    WriteWholeFile(outside, "the user's");
    fs::create_directory(file);
    WriteWholeFile(file / "inside", "kept");
    {
        RunMarker marker(folder.path().string());
        EXPECT_EQ(marker.GetState(), RunMarker::State::kMade);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    }
    EXPECT_EQ(ReadWholeFile(file.string() + ".damaged/inside"), "kept");
    fs::create_symlink(outside, file);
    {
        RunMarker marker(folder.path().string());
        EXPECT_EQ(marker.GetState(), RunMarker::State::kMade);
    }
    EXPECT_EQ(fs::read_symlink(file.string() + ".damaged-2"), outside);
    EXPECT_EQ(ReadWholeFile(outside), "the user's");
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));

    // A folder that cannot hold it (here a regular file stands for the folder): a warning that
    // names the path and says why in the user's words, and nothing is deleted at the end.
    const fs::path notFolder = folder.path() / "file";
    WriteWholeFile(notFolder, "x");
    {
        RunMarker marker(notFolder.string());
        EXPECT_EQ(marker.GetState(), RunMarker::State::kNotMade);
        // The path once, and why in the user's words.
        EXPECT_EQ(marker.Warning(), RunMarker::kNotMadeText +
                                        (notFolder / RunMarker::kFileName).wstring() + L"\n" +
                                        WriteFailureReason(plat::WriteFailure::kOther) + L"。");
    }
    EXPECT_EQ(ReadWholeFile(notFolder), "x");
}

}  // namespace
