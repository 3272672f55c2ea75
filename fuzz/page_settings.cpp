// The page settings and the print mode, read through the shell's settings service from
// values an attacker wrote into the settings tree.
//
// Input: the values, one short piece (fuzz/Input.h, UTF-8) per key path in the order the page
// settings read them; missing pieces leave their key unset.
//
// Round trip: settings read from the tree, written into an empty tree and read from it, are
// the same settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/Input.h"
#include "fuzz/PageKit.h"
#include "fuzz/Scratch.h"
#include "page/model/PageSettings.h"
#include "platform/base/Utf8Codec.h"

namespace {

constexpr char kBase[] = "PageSettingsData\\";

// Every key path the page settings read, in their order.
const std::vector<std::string>& KeyPaths() {
    static const std::vector<std::string> paths = [] {
        FakeLocalData& shell = fuzz::g_pageKit->shell;
        shell.requests.clear();
        PageSettingsData().LoadPageSettings(kBase);
        ReadPrintMode("PrintSettings\\", "PrintM\\");
        std::vector<std::string> out;
        for (const auto& request : shell.requests)
            out.push_back(request.second);
        return out;
    }();
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return fuzz::PageKitInitialize(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NextInput();
    FakeLocalData& shell = fuzz::g_pageKit->shell;
    const std::vector<std::string>& paths = KeyPaths();
    shell.values.clear();
    fuzz::Input input(data, size);
    for (const std::string& path : paths)
        if (!input.Empty())
            shell.values[path] = Utf8ToWide(input.Short());

    PageSettingsData read;
    read.LoadPageSettings(kBase);
    ReadPrintMode("PrintSettings\\", "PrintM\\");

    shell.values.clear();
    PageSettingsData written = read;
    written.SavePageSettings(kBase);
    PageSettingsData again;
    again.LoadPageSettings(kBase);
    if (!(again == read))
        fuzz::Fault("page_settings", "page settings written and read again differ");
    shell.requests.clear();
    return 0;
}
