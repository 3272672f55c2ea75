/*
 * Gives the fuzz programs one temporary folder per process, file writing and the reporting of
 * failures. FreshFolder works below the folder that ScratchFolder makes on its first call. A
 * failed mkdtemp, open or short write aborts the process, so callers get no error to check.
 */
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
        // mkdtemp replaces the six X's in place, so pattern then holds the real name.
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
    // Built once, on the first call; abort skips its destructor, so the folder then stays on disk.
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
    // Zero bytes skip fwrite and leave an empty file.
    if (size != 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
}

}  // namespace fuzz

namespace fuzz {

void Fault(const char* target, const std::string& what) {
    std::fprintf(stderr, "fuzz_%s: %s\n", target, what.c_str());
    std::abort();
}

// For "abc" and "abd" this gives: at byte 2 of 3/3: "c" / "d".
std::string Difference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    auto shown = [at](const std::string& text) {
        std::string out;
        for (size_t i = at; i < text.size() && i < at + 48; ++i) {
            // Unsigned, so that a byte such as 0xE5 prints as \xE5 and is not sign-extended.
            const unsigned char c = static_cast<unsigned char>(text[i]);
            char hex[8];
            std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
            out += hex;
        }
        return out;
    };
    return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" +
           std::to_string(b.size()) + ": \"" + shown(a) + "\" / \"" + shown(b) + "\"";
}

}  // namespace fuzz
