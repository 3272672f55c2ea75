#pragma once
// What the page library's targets share: the application (offscreen) and the shell's
// settings on the fuzz bus, made once per process; the cell templates the
// page's texts name; a page laid out at 96 DPI.
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzBus.h"
#include "page/model/PageData.h"
#include "page/model/TempleteMap.h"
#include "page/tests/FixedTemplete.h"
#include "testsupport/FakeLocalData.h"

namespace fuzz {

struct PageKit {
    FakeLocalData shell;
    FixedTemplete cellTemplete{L"Fixed"};
    FixedTemplete titleTemplete{L"TitleCellTemplete"};
    FixedTemplete baseTemplete{L"CellBaseTemplete"};

    PageKit() {
        shell.SubscribeOn(TheBus());
        for (FixedTemplete* t : {&cellTemplete, &titleTemplete, &baseTemplete})
            Add2TempleteMap(t);
    }

    static std::unique_ptr<PageData> MakePage() {
        auto page = std::make_unique<PageData>();
        page->InitGeometry(96, 96);
        page->SetViewMargins({30, 60, 30, 60});
        page->SetVisibleArea({0, 0, 854, 720});
        page->SetDrawingArea({0, 0, 794, 600});
        return page;
    }
};

// Made by LLVMFuzzerInitialize (PageKitInitialize) and kept for the process's life.
inline PageKit* g_pageKit = nullptr;

// At the start of each input: the shell's settings and its record of requests start empty, so
// an input does not depend on the ones before it and a long run does not grow with the record.
inline void NextInput() {
    g_pageKit->shell.requests.clear();
    g_pageKit->shell.values.clear();
}

inline int PageKitInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);
    g_pageKit = new PageKit;
    return 0;
}

}  // namespace fuzz
