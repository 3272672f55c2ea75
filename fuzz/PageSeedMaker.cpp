// Writes seed inputs for the page library's fuzz targets (page_text, sample_text,
// page_settings) with the page library's own writers:
//   fuzz_page_seeds <folder>    makes <folder>/<target>/ with a few inputs each
// Exits non-zero when a writer fails; a seed that could not be made is not written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/Input.h"
#include "fuzz/PageKit.h"
#include "fuzz/Scratch.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageSettings.h"
#include "page/model/db_sample.h"
#include "platform/base/Utf8Codec.h"

namespace fs = std::filesystem;

namespace {

bool g_failed = false;

bool Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_page_seeds: %s failed\n", what);
        g_failed = true;
    }
    return ok;
}

// Every seed holds bytes: an empty one is a writer's result that did not come.
void Seed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "fuzz_page_seeds: %s/%s: nothing to write\n",
                     folder.filename().c_str(), name.c_str());
        g_failed = true;
        return;
    }
    fs::create_directories(folder);
    fuzz::WriteFile(folder / name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A block of n cells "q1".."qn" / "a1".."an" with the fixed template.
CellDataOneSet Block(int n, const std::wstring& prefix) {
    CellDataOneSet block;
    for (int i = 1; i <= n; ++i) {
        CellBaseData cell;
        cell.SetText(prefix + L"q" + std::to_wstring(i), prefix + L"a" + std::to_wstring(i));
        cell.SetCellTmpltName(L"Fixed");
        block.PushData_OS(cell);
    }
    return block;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_page_seeds <folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    fuzz::PageKitInitialize(&argc, &argv);
    FakeLocalData& shell = fuzz::g_pageKit->shell;

    // page_settings: the values of settings written by the page library, in the order the
    // target hands them out (the order in which the settings are read).
    {
        PageSettingsData settings;
        settings.title = L"\u53E3\u7B97\u7EC3\u4E60";  // 口算练习
        settings.headLines[0] = {true, L"\u59D3\u540D\uFF1A"};
        settings.headTitleFont = {L"\u5B8B\u4F53", 3, 1};
        settings.SavePageSettings("PageSettingsData\\");
        shell.requests.clear();
        PageSettingsData().LoadPageSettings("PageSettingsData\\");
        ReadPrintMode("PrintSettings\\", "PrintM\\");
        std::string input;
        for (const auto& request : shell.requests)
            input += fuzz::ShortPiece(WideToUtf8(shell.values[request.second]));
        // The reads found what was written (the title among it), or the seed holds only blanks.
        if (Check(input.find(WideToUtf8(settings.title)) != std::string::npos,
                  "the page settings read back"))
            Seed(out / "page_settings", "written.bin", input);
        shell.values.clear();
    }

    // page_text: a page with its head and two blocks.
    {
        shell.values["PageSettingsData\\Head\\Enable"] = L"1";
        shell.values["PageSettingsData\\Head\\Title"] = L"\u53E3\u7B97";
        auto page = fuzz::PageKit::MakePage();
        page->LoadSettingsData();
        page->GetAllSet().RelayoutTitle();
        page->GetAllSet().AddNewBlock(Block(6, L""));
        page->GetAllSet().AddNewBlock(Block(3, L"s"));
        Seed(out / "page_text", "page.txt", page->GetAllSet().GenerateText());
        auto empty = fuzz::PageKit::MakePage();
        Seed(out / "page_text", "empty.txt", empty->GetAllSet().GenerateText());
        shell.values.clear();
    }

    // sample_text: the samples of blocks as a rule stores them.
    {
        db_sample store("SQLITE:" + (fuzz::FreshFolder("samples") / "data.db").string());
        SetSampleStore(&store);
        for (int n : {1, 12}) {
            const std::string key(32, static_cast<char>('a' + n));
            CellDataOneSet block = Block(n, L"");
            if (Check(block.SampleSave_OS(key), "a sample"))
                Seed(out / "sample_text", "cells-" + std::to_string(n) + ".txt",
                     store.ReadSampleData(key));
        }
        SetSampleStore(nullptr);
    }
    return g_failed ? 1 : 0;
}
