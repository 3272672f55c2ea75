#include "fuzz/Scratch.h"

#include <stdlib.h>

#include <cstdio>
#include <system_error>

namespace fuzz {
namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "varnel_fuzz_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("varnel fuzz: no scratch folder");
            std::abort();
        }
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
    static const Folder folder;
    return folder.path;
}

std::filesystem::path FreshFolder(const char* name) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
    return path;
}

void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size != 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
}

}  // namespace fuzz
