// The page text form ("SUBJECT"): any bytes loaded into a page, which writes its text again.
//
// Round trip: a text the page takes writes a text that a fresh page takes and writes the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/PageKit.h"
#include "fuzz/Scratch.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return fuzz::PageKitInitialize(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NextInput();
    std::vector<CellDataOneSet*> blocks;
    auto page = fuzz::PageKit::MakePage();
    if (!page->GetAllSet().LoadText(std::string(reinterpret_cast<const char*>(data), size), blocks))
        return 0;
    const std::string written = page->GetAllSet().GenerateText();
    auto again = fuzz::PageKit::MakePage();
    blocks.clear();
    if (!again->GetAllSet().LoadText(written, blocks))
        fuzz::Fault("page_text", "a page's own text does not load");
    if (again->GetAllSet().GenerateText() != written)
        fuzz::Fault("page_text", "a page read from its own text writes another text");
    return 0;
}
