// Drawing the sheet: on screen the page shows its outlines, the blank handles, the margin
// guide, the active block's frame and handles and the current cell; rendered for output (into
// an image) the page is white with only the cells, whatever the screen shows. Double
// buffering paints the same picture.
#include <gtest/gtest.h>

#include <QImage>
#include <map>

#include "PageFixture.h"
#include "page/paint/CDC.h"

namespace {

constexpr QRgb kBracket = 0xFFB4B4B4;      // (180, 180, 180)
constexpr QRgb kHandle = 0xFF0000FF;       // (0, 0, 255)
constexpr QRgb kActiveFrame = 0xFFC8C8C8;  // (200, 200, 200)
constexpr QRgb kGuide = 0xFF643232;        // (100, 50, 50)
constexpr QRgb kHighlight = 0xFF0078D7;    // the current cell's fill
constexpr QRgb kOutline = 0xFF000000;      // the page outline (the context's black pen)
constexpr QRgb kWhite = 0xFFFFFFFF;

class PageDrawTest : public PageFixture {
protected:
    // A page with a block whose text is red (its antialiased pixels are never grey), the
    // block active with a current and a selected cell, and the left blank being dragged.
    PageData& Sheet() {
        PageData& p = MakePage();
        CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(8));
        for (CellResource* res : {block->GetTitleRes_OS(), block->GetDataRes_OS()})
            res->SetTextColor(RGB(255, 0, 0));
        block->GotoCell_OS(block->GetCell_OS(1), 1);
        p.SetDragMode(PageData::kDragLeftBlank);
        return p;
    }
    QImage Render(PageData& p) {
        QImage image(p.GetPaperWidth(), p.GetSheetHeight(), QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        CDC dc(&image);
        p.DrawPage(&dc, nullptr, {0, 0, image.width(), image.height()});
        return image;
    }
    static std::map<QRgb, int> Count(const QImage& image) {
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ++counts[line[x] | 0xFF000000u];
        }
        return counts;
    }
    static bool HasRed(const std::map<QRgb, int>& counts) {
        for (const auto& [color, n] : counts) {
            if (qRed(color) > 200 && qGreen(color) < 120 && qGreen(color) == qBlue(color))
                return true;
        }
        return false;
    }
};

TEST_F(PageDrawTest, TheScreenShowsFramesGuidesAndHandles) {
    PageData& p = Sheet();
    control.focus = true;
    const std::map<QRgb, int> counts = Count(Render(p));
    for (QRgb color : {kBracket, kHandle, kActiveFrame, kGuide, kHighlight, kOutline})
        EXPECT_GT(counts.count(color) ? counts.at(color) : 0, 0) << std::hex << color;
    EXPECT_TRUE(HasRed(counts));
}

TEST_F(PageDrawTest, OutputHasNoFramesOrGuidesOnWhite) {
    PageData& p = Sheet();
    control.focus = true;
    control.cursor = {100, 150};  // over the block: the screen would show its buttons
    p.SetOutputMode(1);
    const QImage image = Render(p);
    const std::map<QRgb, int> counts = Count(image);
    for (QRgb color : {kBracket, kHandle, kActiveFrame, kGuide, kHighlight, kOutline})
        EXPECT_EQ(counts.count(color), 0u) << std::hex << color;
    EXPECT_TRUE(HasRed(counts)) << "the cells are there";
    EXPECT_EQ(image.pixel(0, 0), kWhite);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), kWhite);
    EXPECT_GT(counts.at(kWhite), image.width() * image.height() * 9 / 10);
}

TEST_F(PageDrawTest, ExerciseModeHidesHandlesAndFrames) {
    PageData& p = Sheet();
    control.screenMode = iPageControl::kExercise;
    const std::map<QRgb, int> counts = Count(Render(p));
    for (QRgb color : {kBracket, kHandle, kActiveFrame, kGuide})
        EXPECT_EQ(counts.count(color), 0u) << std::hex << color;
}

TEST_F(PageDrawTest, DoubleBufferingPaintsTheSamePicture) {
    PageData& p = Sheet();
    const CRect part{0, 40, 500, 440};
    QImage direct(part.Width(), part.Height(), QImage::Format_RGB32);
    {
        CDC dc(&direct);
        p.DrawPage(&dc, nullptr, part);
    }
    p.SetDoubleBuffer(1);
    QImage target(part.Width(), part.Height(), QImage::Format_RGB32);
    target.fill(Qt::black);
    QImage back(part.Width(), part.Height(), QImage::Format_RGB32);
    {
        CDC dc(&target);
        CDC second(&back);
        p.DrawPage(&dc, &second, part);
    }
    EXPECT_EQ(target, direct);
}

}  // namespace
