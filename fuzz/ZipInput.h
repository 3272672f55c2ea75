/*
 * Writes the input to one archive file and has two readers of TivolkProxy unpack it, each into its
 * own subfolder. Their results are not looked at.
 */
#pragma once
// Zip archives: any archive unpacked by both readers into fresh folders.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Scratch.h"
#include "platform/base/Utf8Codec.h"
#include "services/tivolk/TivolkProxy.h"

namespace fuzz {

inline void ReplayZip(const uint8_t* data, size_t size, const char* password) {
    const std::filesystem::path folder = FreshFolder("zip");
    const std::filesystem::path file = folder / "in.zip";
    WriteFile(file, data, size);
    TivolkProxy proxy;
    proxy.UnzipToFolder(file.wstring().c_str(), (folder / "unzipped").wstring().c_str(), password);
    // A null password stays null for both readers; widePassword keeps the converted text alive
    // during the call.
    const std::wstring widePassword = password ? Utf8ToWide(password) : std::wstring();
    proxy.ArchiveExtract(file.wstring().c_str(), (folder / "extracted").wstring().c_str(),
                         password ? widePassword.c_str() : nullptr);
}

}  // namespace fuzz
