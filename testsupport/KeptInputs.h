#pragma once
// The inputs kept under fuzz/regressions/<target>/ (named as the fuzz targets are), which the
// module tests replay through their readers. A kept input is written by the project's own
// writers: a test that makes one compares it with the kept file (ExpectKeptInput), so the two
// cannot drift apart; with VARNEL_WRITE_KEPT_INPUTS naming a folder it writes what it makes to
// <folder>/<target>/<name> as well, from where it is copied into fuzz/regressions/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// The kept inputs of a target by file name; none when it has no folder.
inline std::map<std::string, std::string> KeptInputs(const char* target) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> inputs;
    const fs::path folder = fs::path(VARNEL_SOURCE_DIR) / "fuzz" / "regressions" / target;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        std::ifstream in(item.path(), std::ios::binary);
        inputs[item.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

// The kept input of that name equals `made`, the text the writers make for it now.
inline void ExpectKeptInput(const char* target, const std::string& name, const std::string& made) {
    namespace fs = std::filesystem;
    if (const char* out = std::getenv("VARNEL_WRITE_KEPT_INPUTS"); out && *out) {
        const fs::path folder = fs::path(out) / target;
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << made;
    }
    const auto inputs = KeptInputs(target);
    const auto it = inputs.find(name);
    if (it == inputs.end())
        ADD_FAILURE() << "fuzz/regressions/" << target << "/" << name << " is missing";
    else
        EXPECT_EQ(it->second, made) << name << " is no longer what the writers make";
}
