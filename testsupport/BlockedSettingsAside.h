#pragma once
// The ways a refused settings file cannot be set aside, each with its undoing: every name
// beside it taken, and a folder the user may not write (the file system does not hold root
// back from that one: needsUser).
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/RegularFile.h"
#include "platform/base/SettingsFile.h"
#include "testsupport/TempDir.h"

// The name the start sets the file aside under: kDamagedSettingsSuffix, then "-2", ...
inline std::string SettingsAsideName(const std::filesystem::path& file, int i) {
    return file.string() + plat::kDamagedSettingsSuffix + (i == 1 ? "" : '-' + std::to_string(i));
}

struct BlockedAside {
    const char* what;
    bool needsUser;
    std::function<void()> block, unblock;
};

inline std::vector<BlockedAside> WaysToBlockAside(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return {
        {"every name beside it taken", false,
         [file] {
             for (int i = 1; i <= plat::kMaxAsideNames; ++i)
                 WriteWholeFile(SettingsAsideName(file, i), "kept");
         },
         [file] {
             for (int i = 1; i <= plat::kMaxAsideNames; ++i)
                 std::filesystem::remove(SettingsAsideName(file, i));
         }},
        {"a folder the user may not write", true, [folder] { chmod(folder.c_str(), 0555); },
         [folder] { chmod(folder.c_str(), 0755); }},
    };
}
