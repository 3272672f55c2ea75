#pragma once
// A fresh folder for one test below the system's temporary folder ($TMPDIR, else /tmp), removed
// with all it holds when the test ends, and the whole-file reads and writes the file tests make.
//
// A folder that cannot be removed fails the test that owns it (a non-fatal failure naming the
// folder and the reason), so that no test leaves anything behind unseen. What a test makes
// unremovable (the immutable flag, a folder without write permission for a user who is not
// root) it undoes itself before the folder goes; TempDir does not force its way through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class TempDir {
public:
    // The folder's name is the prefix followed by six random characters.
    explicit TempDir(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder: " + pattern);
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error)
            ADD_FAILURE() << "the temporary folder " << path_.string()
                          << " cannot be removed: " << error.message();
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The file's bytes as a string or a byte vector; empty when it cannot be read.
template <class Bytes = std::string>
Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content, making missing parent folders first.
inline void WriteWholeFile(const std::filesystem::path& path, std::string_view data) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    EXPECT_TRUE(out.good()) << path;
}

inline void WriteWholeFile(const std::filesystem::path& path,
                           const std::vector<unsigned char>& data) {
    WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Gives the file the second as its last-access and last-write time.
inline void SetModified(const std::filesystem::path& path, time_t second) {
    const timespec times[2] = {{second, 0}, {second, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline time_t ModifiedAt(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mtime;
}
