// The user's data folder: where it is for each environment, and its making.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::string error;
    ASSERT_TRUE(MakeUserDataDir(&error)) << error;
    EXPECT_TRUE(fs::is_directory(home / "Varnel"));
    struct stat info {};
    ASSERT_EQ(stat((home / "Varnel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakeUserDataDir()) << "an existing folder is fine";

    // A file where the folder should be.
    const fs::path blocked = temp.path() / "blocked";
    WriteWholeFile(blocked / "Varnel", "x");
    env.Set("XDG_DATA_HOME", blocked.c_str());
    EXPECT_FALSE(MakeUserDataDir(&error));
    EXPECT_NE(error.find("Varnel"), std::string::npos) << error;
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("HOME", nullptr);
    EXPECT_FALSE(MakeUserDataDir(&error));
}

// A folder the user may not write, or whose data.db the user may not write, is told apart, with
// the folder or file named; root writes anyway, so those cases are the user's only.
TEST(UserDataDir, AFolderOrDataDbTheUserMayNotWriteIsNamed) {
    TempDir temp("varnel_data_home_");
    Environment env;
    env.Set("XDG_DATA_HOME", temp.path().c_str());
    std::string error;
    ASSERT_TRUE(MakeUserDataDir(&error)) << error;
    const fs::path folder = temp.path() / "Varnel";
    EXPECT_TRUE(UserDataDirWritable(&error)) << error;
    WriteWholeFile(folder / "data.db", "");
    EXPECT_TRUE(UserDataDirWritable(&error)) << error;
    if (geteuid() != 0) {
        struct Case {
            fs::path path;
            mode_t blocked, open;
        };
        for (const Case& c : {Case{folder, 0500, 0700}, Case{folder / "data.db", 0400, 0600}}) {
            chmod(c.path.c_str(), c.blocked);
            EXPECT_FALSE(UserDataDirWritable(&error)) << c.path;
            chmod(c.path.c_str(), c.open);
            EXPECT_EQ(error.rfind(c.path.string(), 0), 0u) << error;
        }
    }
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("HOME", nullptr);
    EXPECT_FALSE(UserDataDirWritable(&error));
}

}  // namespace
