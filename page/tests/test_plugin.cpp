// The template interface across shared objects: a template built in a plug-in (loaded by path
// with RTLD_LOCAL, as rule plug-ins are) is registered in libSorvane.so's map, measured and
// drawn through the library's cells, keeps per-cell memory that the library's cells release
// through it, and leaves the map when the plug-in destroys it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"

namespace {

class ProbePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(PROBE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(library_, nullptr) << dlerror();
        create = reinterpret_cast<CellBaseTemplete* (*)()>(dlsym(library_, "CreateProbeTemplete"));
        destroy =
            reinterpret_cast<void (*)(CellBaseTemplete*)>(dlsym(library_, "DestroyProbeTemplete"));
        liveMemory = reinterpret_cast<int (*)()>(dlsym(library_, "ProbeLiveMemory"));
        isTitle =
            reinterpret_cast<int (*)(CellBaseTemplete*)>(dlsym(library_, "ProbeIsTitleTemplete"));
        ASSERT_TRUE(create && destroy && liveMemory && isTitle);
    }

    void* library_ = nullptr;
    CellBaseTemplete* (*create)() = nullptr;
    void (*destroy)(CellBaseTemplete*) = nullptr;
    int (*liveMemory)() = nullptr;
    int (*isTitle)(CellBaseTemplete*) = nullptr;
};

TEST_F(ProbePlugin, DispatchMemoryAndLifetimeCrossTheBoundary) {
    CellBaseTemplete* probe = create();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetTempleteName(), L"ProbeTemplete");
    Add2TempleteMap(probe);
    ASSERT_EQ(FindTemplete(L"ProbeTemplete"), probe);

    // Type information is the library's in both modules.
    TitleCellTemplete title;
    EXPECT_EQ(isTitle(&title), 1);
    EXPECT_EQ(isTitle(probe), 0);
    EXPECT_EQ(dynamic_cast<TitleCellTemplete*>(probe), nullptr);
    EXPECT_NE(dynamic_cast<CellBaseTemplete*>(probe), nullptr);

    auto block = std::make_unique<CellDataOneSet>();
    block->SetTitleShown_OS(0);
    for (int i = 0; i < 3; ++i) {
        CellBaseData cell;
        cell.SetText(L"q", L"a");
        cell.SetCellTmpltName(L"ProbeTemplete");
        block->PushData_OS(cell);
    }
    CDC measuring(96);
    block->CalculateCellMaxSize_OS(&measuring);
    EXPECT_EQ(block->GetCell_OS(0)->GetTimuSize(), (CSize{46, 26})) << "the plug-in measured";
    EXPECT_EQ(block->GetCell_OS(0)->GetDaanSize(), (CSize{56, 26}));

    // Drawing goes through the library's DrawCell into the plug-in's DrawTextW.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc(&image);
        block->GetCell_OS(0)->DrawOneCell(&dc, {5, 5, 45, 25});
    }
    EXPECT_EQ(image.pixel(20, 15), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));

    // Working memory made by the plug-in and released through it by the library's cells.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(block->GetCell_OS(i)->GetExtraMemPtr(), nullptr);
    EXPECT_EQ(*static_cast<int*>(block->GetCell_OS(0)->GetExtraMemPtr()), 7);
    EXPECT_EQ(liveMemory(), 3);
    {
        CellDataOneSet copy(*block);
        EXPECT_EQ(copy.GetCell_OS(0)->PeekExtraMem(), nullptr);
    }
    EXPECT_EQ(liveMemory(), 3);
    block.reset();
    EXPECT_EQ(liveMemory(), 0);

    // Destroyed in its own module, the template leaves the map; cells no longer find it.
    CellBaseData orphan;
    orphan.SetCellTmpltName(L"ProbeTemplete");
    EXPECT_EQ(orphan.GetTemplete(), probe);
    destroy(probe);
    EXPECT_EQ(FindTemplete(L"ProbeTemplete"), nullptr);
    EXPECT_EQ(orphan.GetTemplete(), nullptr);
}

}  // namespace
