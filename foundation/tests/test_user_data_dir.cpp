// The user's data folder: where it is for each environment, and its making.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "foundation/dirs/UserDataDir.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears environment variables for the test's lifetime.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(UserDataDir, FollowsXdgDataHomeElseTheHomeFolder) {
    struct Case {
        const char* dataHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data", "/home/u", "/data/Varnel/"},
        {"/data//", "/home/u", "/data/Varnel/"},
        {"/", "/home/u", "/Varnel/"},
        {"relative", "/home/u", "/home/u/.local/share/Varnel/"},  // not absolute: ignored
        {"", "/home/u/", "/home/u/.local/share/Varnel/"},
        {nullptr, "/", "/.local/share/Varnel/"},
        {nullptr, "home", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        Environment env;
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("HOME", c.home);
        EXPECT_EQ(UserDataDir(), c.folder)
            << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(UserDataDir, MakeUserDataDirMakesTheMissingFoldersForTheUserOnly) {
    TempDir temp("varnel_data_home_");
    Environment env;
    const fs::path home = temp.path() / "a" / "b";
    env.Set("XDG_DATA_HOME", home.c_str());
    DataDirFault fault;
    ASSERT_TRUE(MakeUserDataDir(&fault)) << fault.Describe();
    EXPECT_TRUE(fs::is_directory(home / "Varnel"));
    struct stat info {};
    ASSERT_EQ(stat((home / "Varnel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakeUserDataDir()) << "an existing folder is fine";

    // What stands where a folder should be is named: the data folder itself, or the first
    // folder on the way to it; a link to a folder is a folder.
    const fs::path blocked = temp.path() / "blocked";
    WriteWholeFile(blocked / "Varnel", "x");
    WriteWholeFile(temp.path() / "file", "x");
    fs::create_symlink(temp.path() / "a", temp.path() / "link");
    fs::create_symlink(temp.path() / "nowhere", temp.path() / "dangling");
    struct Case {
        fs::path dataHome;
        DataDirFault::Kind kind;
        fs::path named;
    };
    const Case cases[] = {
        {blocked, DataDirFault::Kind::kNotAFolder, blocked / "Varnel"},
        {temp.path() / "file" / "x", DataDirFault::Kind::kNotAFolder, temp.path() / "file"},
        {temp.path() / "dangling" / "x", DataDirFault::Kind::kNotAFolder, temp.path() / "dangling"},
        {temp.path() / (std::string(300, 'n')), DataDirFault::Kind::kFolder,
         temp.path() / (std::string(300, 'n'))},
    };
    for (const Case& c : cases) {
        env.Set("XDG_DATA_HOME", c.dataHome.c_str());
        fault = DataDirFault();
        EXPECT_FALSE(MakeUserDataDir(&fault)) << c.dataHome;
        EXPECT_EQ(fault.kind, c.kind) << c.dataHome;
        EXPECT_EQ(fault.path, c.named.string());
        EXPECT_EQ(fault.Describe().rfind(c.named.string(), 0), 0u) << fault.Describe();
    }
    EXPECT_EQ(fault.error, ENAMETOOLONG);
    env.Set("XDG_DATA_HOME", (temp.path() / "link").c_str());
    EXPECT_TRUE(MakeUserDataDir(&fault)) << fault.Describe();
    EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "Varnel"));
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("HOME", nullptr);
    EXPECT_FALSE(MakeUserDataDir(&fault));
    EXPECT_EQ(fault.kind, DataDirFault::Kind::kNoHome);
}

// A folder the user may not write, or whose data.db the user may not write, is told apart, with
// the folder or file named; root writes anyway, so those cases are the user's only. What stands
// at data.db's name and is no regular file is never written through (the start's check of
// data.db moves it aside), so it is not looked at: a link (also one to nowhere, or to a file
// the user may not write) or a folder there leaves the folder writable.
TEST(UserDataDir, AFolderOrDataDbTheUserMayNotWriteIsNamed) {
    TempDir temp("varnel_data_home_");
    Environment env;
    env.Set("XDG_DATA_HOME", temp.path().c_str());
    DataDirFault fault;
    ASSERT_TRUE(MakeUserDataDir(&fault)) << fault.Describe();
    const fs::path folder = temp.path() / "Varnel";
    const fs::path database = folder / "data.db";
    EXPECT_TRUE(UserDataDirWritable(&fault)) << fault.Describe();
    WriteWholeFile(database, "");
    EXPECT_TRUE(UserDataDirWritable(&fault)) << fault.Describe();

    const fs::path readOnly = temp.path() / "read-only";
    WriteWholeFile(readOnly, "the user's");
    chmod(readOnly.c_str(), 0400);
    fs::remove(database);
    for (const fs::path& target : {temp.path() / "nowhere", readOnly, fs::path(folder)}) {
        fs::create_symlink(target, database);
        EXPECT_TRUE(UserDataDirWritable(&fault)) << target << ": " << fault.Describe();
        fs::remove(database);
    }
    fs::create_directory(database);
    chmod(database.c_str(), 0500);
    EXPECT_TRUE(UserDataDirWritable(&fault)) << fault.Describe();
    chmod(database.c_str(), 0700);
    fs::remove(database);
    WriteWholeFile(database, "");

    if (geteuid() != 0) {
        struct Case {
            fs::path path;
            mode_t blocked, open;
            DataDirFault::Kind kind;
        };
        for (const Case& c : {Case{folder, 0500, 0700, DataDirFault::Kind::kFolder},
                              Case{database, 0400, 0600, DataDirFault::Kind::kDatabase}}) {
            chmod(c.path.c_str(), c.blocked);
            EXPECT_FALSE(UserDataDirWritable(&fault)) << c.path;
            chmod(c.path.c_str(), c.open);
            EXPECT_EQ(fault.kind, c.kind) << c.path;
            EXPECT_EQ(fault.path, c.path.string());
            EXPECT_EQ(fault.error, EACCES);
        }
    }
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("HOME", nullptr);
    EXPECT_FALSE(UserDataDirWritable(&fault));
    EXPECT_EQ(fault.kind, DataDirFault::Kind::kNoHome);
}

}  // namespace
