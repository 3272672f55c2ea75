/*
 * Checks the bitmaps that pages are drawn on, the tone-mapped thumbnails made from them, and the
 * resource that holds a cell's look. A BmpDc takes its resolution from a device image and its size
 * from a rectangle times an optional scale. StretchToneCopy then shrinks or enlarges one bitmap
 * into another and passes the colours through ToneMapA and ToneMapB in that order. The last test
 * follows a CellResource through its defaults, a copy and its stored text form.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>

#include "foundation/tree/serialize_utf8.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"

namespace {

// The top byte is 0xFF, as in the values qRgb gives.
uint32_t Pixel(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

TEST(BmpDc, ToneMaps) {
    // Columns a and b are the colour after the first map and after both. For (200, 100, 240) each
    // channel is halved and raised by 16: 100 + 16 = 116, 50 + 16 = 66, 120 + 16 = 136, and the
    // second map does the same again. For (40, 250, 250) the first step adds 8 and the second only
    // halves, rounding 133 down to 66.
    struct Case {
        uint32_t in, a, b;
    } cases[] = {
        {Pixel(255, 255, 255), Pixel(255, 255, 255), Pixel(255, 255, 255)},
        {Pixel(245, 250, 241), Pixel(255, 255, 255), Pixel(255, 255, 255)},
        {Pixel(128, 128, 128), Pixel(128, 128, 128), Pixel(128, 128, 128)},
        {Pixel(0, 0, 0), Pixel(8, 8, 8), Pixel(4, 4, 4)},
        {Pixel(200, 100, 240), Pixel(116, 66, 136), Pixel(74, 49, 84)},
        {Pixel(40, 250, 250), Pixel(28, 133, 133), Pixel(14, 66, 66)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToneMapA(c.in), c.a) << std::hex << c.in;
        // The second map is fed the result of the first, the same chain that a thumbnail pixel
        // goes through.
        EXPECT_EQ(ToneMapB(ToneMapA(c.in)), c.b) << std::hex << c.in;
    }
    EXPECT_EQ(ToneMapA(0x12000000u) >> 24, 0x12u) << "the fourth byte stays";
}

TEST(BmpDc, StretchToneCopyHalvesAPageByAreas) {
    // The window serves only as the device; the bitmaps get their sizes from the rectangles.
    QImage window(1, 1, QImage::Format_RGB32);
    BmpDc source(&window, 0, 0, 100, 100), target(&window, 0, 0, 50, 50);
    QImage& from = *source.GetImage();
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            from.setPixel(x, y, qRgb(128 + x, 128 + y, 200));  // unchanged by both maps
    }
    from.setPixel(4, 6, qRgb(0, 0, 0));
    // QImage copies share their pixels until one is written to, so this copy keeps the old picture
    // even if the source is changed later.
    const QImage before = from;
    StretchToneCopy(&source, &target);
    const QImage& to = *target.GetImage();
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 50; ++j) {
            // The black pixel (4, 6) falls into target pixel (4 / 2, 6 / 2) = (2, 3), which is
            // checked separately below.
            if (j == 2 && i == 3)
                continue;
            // Each target pixel covers 2 x 2 source pixels. Red grows with x and green with y, so
            // the expected top-left pixel is the darkest of the four.
            ASSERT_EQ(to.pixel(j, i), from.pixel(2 * j, 2 * i)) << j << "," << i;
        }
    }
    // One black pixel out of four decides the whole area, with no averaging: black becomes 8 in
    // the first map and 4 in the second.
    EXPECT_EQ(to.pixel(2, 3), qRgb(4, 4, 4));
    EXPECT_EQ(from, before) << "the source is not changed";
}

// A black stroke one source pixel wide, across the page and down it, shows in every row and
// column of a thumbnail of any size, from a plain page and from one drawn at a finer scale.
TEST(BmpDc, StretchToneCopyKeepsAStrokeOnePixelWide) {
    QImage window(1, 1, QImage::Format_RGB32);
    for (const double scale : {1.0, 3.125}) {
        BmpDc source(&window, 0, 0, 100, 140, scale);
        QImage& from = *source.GetImage();
        // At scale 1 this gives row 140 * 3 / 7 + 1 = 61 and column 100 * 5 / 9 + 1 = 56.
        const int row = from.height() * 3 / 7 + 1, column = from.width() * 5 / 9 + 1;
        for (int x = 0; x < from.width(); ++x)
            from.setPixel(x, row, qRgb(0, 0, 0));
        for (int y = 0; y < from.height(); ++y)
            from.setPixel(column, y, qRgb(0, 0, 0));
        for (const int width : {250, 100, 63, 50, 33, 17, 7, 1}) {
            // The added 1 keeps the thumbnail from having quite the shape of the page: width 100
            // gives 141 rows for a page of 140, and width 1 still gives 2. Width 250 makes the
            // target larger than the plain source.
            const int height = width * 7 / 5 + 1;
            BmpDc target(&window, 0, 0, width, height);
            StretchToneCopy(&source, &target);
            const QImage& to = *target.GetImage();
            // A whole row and a whole column of the thumbnail are the stroke's.
            bool darkRow = false, darkColumn = false;
            for (int y = 0; y < height && !darkRow; ++y) {
                int dark = 0;
                for (int x = 0; x < width; ++x)
                    dark += to.pixel(x, y) == qRgb(4, 4, 4);
                // Each pixel of the row has to be dark; a stroke with a gap does not count.
                darkRow = dark == width;
            }
            for (int x = 0; x < width && !darkColumn; ++x) {
                int dark = 0;
                for (int y = 0; y < height; ++y)
                    dark += to.pixel(x, y) == qRgb(4, 4, 4);
                darkColumn = dark == height;
            }
            EXPECT_TRUE(darkRow) << scale << " " << width;
            EXPECT_TRUE(darkColumn) << scale << " " << width;
        }
    }
}

TEST(BmpDc, CreateNeedsADeviceAndARealRectangle) {
    // Without a device the constructor leaves no image, but the object can still be given one
    // later through Create.
    BmpDc orphan(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(orphan.GetImage(), nullptr);
    EXPECT_FALSE(orphan.Create(0, 0, 10, 10));

    QImage window(1, 1, QImage::Format_RGB32);
    window.setDotsPerMeterX(5906);  // 150 DPI
    window.setDotsPerMeterY(5906);
    EXPECT_TRUE(orphan.Create(10, 20, 110, 70, &window));
    ASSERT_NE(orphan.GetImage(), nullptr);
    // The size is the rectangle's extent, 110 - 10 by 70 - 20; its offset adds no pixels.
    EXPECT_EQ(orphan.GetImage()->size(), QSize(100, 50));
    EXPECT_EQ(orphan.GetDC()->GetDeviceCaps(LOGPIXELSX), 150);
    EXPECT_EQ(orphan.GetImage()->pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_FALSE(orphan.Create(0, 0, 0, 10)) << "an empty rectangle";
    // Create drops the old bitmap before it can fail, so GetImage has to be checked again after a
    // false result.
    EXPECT_EQ(orphan.GetImage(), nullptr) << "the old bitmap is gone all the same";
    EXPECT_FALSE(orphan.Create(0, 0, 100000, 100000)) << "too large";

    BmpDcArray pages;
    pages.Add(new BmpDc(&window, 0, 0, 20, 20));
    pages.Add(nullptr);
    // Adding null is ignored and leaves no empty entry.
    EXPECT_EQ(pages.Size(), 1u);
    pages.Clear();
    EXPECT_EQ(pages.Size(), 0u);
}

// A bitmap at a finer resolution than its rectangle: more pixels, the same drawing units, and
// thumbnails made from it as from the plain one.
TEST(BmpDc, AScaledBitmapDrawsItsRectangleOverMorePixels) {
    QImage window(1, 1, QImage::Format_RGB32);
    BmpDc fine(&window, 0, 0, 100, 50, 3.125), plain(&window, 0, 0, 100, 50);
    EXPECT_EQ(fine.GetRect(), (CRect{0, 0, 100, 50}));
    EXPECT_EQ(fine.GetScale(), 3.125);
    // 100 * 3.125 = 312.5 becomes 313 and 50 * 3.125 = 156.25 becomes 156, so sizes are rounded to
    // the nearest pixel.
    ASSERT_EQ(fine.GetImage()->size(), QSize(313, 156));
    EXPECT_EQ(fine.GetDC()->GetDeviceCaps(LOGPIXELSX), window.logicalDpiX())
        << "text measures as on the device";
    // The same call in the same units goes to both bitmaps; the scale is applied inside the fine
    // one.
    for (BmpDc* bitmap : {&fine, &plain})
        bitmap->GetDC()->FillSolidRect({50, 0, 100, 50}, RGB(0, 0, 0));  // the right half
    const QImage& image = *fine.GetImage();
    // The edge at 50 lies at 50 * 3.125 = 156.25 pixels, so the checks at 155 and 158 keep clear
    // of the pixels where it falls.
    EXPECT_EQ(image.pixel(155, 100), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(158, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(312, 155), qRgb(0, 0, 0));

    BmpDc fromFine(&window, 0, 0, 20, 10), fromPlain(&window, 0, 0, 20, 10);
    StretchToneCopy(&fine, &fromFine);
    StretchToneCopy(&plain, &fromPlain);
    EXPECT_EQ(*fromFine.GetImage(), *fromPlain.GetImage());
    // This would need 30000 pixels a side. A refused size shows as a null image, since a
    // constructor has no result to return.
    EXPECT_FALSE(BmpDc(&window, 0, 0, 10000, 10000, 3).GetImage()) << "too large";
}

TEST(CellResource, DefaultsCopiesAndTextForm) {
    CellResource resource;
    EXPECT_EQ(resource.GetFont().family(), QString::fromStdWString(L"宋体"));
    EXPECT_EQ(resource.GetFont().pixelSize(), 15);
    EXPECT_EQ(resource.GetFont().weight(), QFont::Normal);
    EXPECT_EQ(resource.GetTextAlignment(), 9);
    EXPECT_EQ(resource.GetShowTimu(), 1);
    EXPECT_EQ(resource.GetEditable(), 1);

    resource.SetFontName(L"");
    resource.SetBold(1);
    // An empty name falls back to the default family when the font is built, while the stored name
    // stays empty, as the saved attribute shows below.
    EXPECT_EQ(resource.GetFont().family(), QString::fromStdWString(L"宋体"));
    EXPECT_EQ(resource.GetFont().weight(), QFont::Bold);
    resource.SetTextNumberColor(RGB(1, 1, 1));
    resource.SetShowTimu(0);
    resource.EnlargeCellCSize({30, 40});
    resource.EnlargeCellCSize({10, 50});
    // Each direction grows by itself: the larger of 30 and 10, and the larger of 40 and 50.
    EXPECT_EQ(resource.GetCellCSize(), (CSize{30, 50}));

    const CellResource copy(resource);
    EXPECT_EQ(copy.GetTextNumberColor(), RGB(1, 1, 1));
    EXPECT_EQ(copy.GetAnswerTextColor(), RGB(255, 0, 0));

    serialize_utf8 node("R");
    resource.Generate_serialize_utf8(&node);
    EXPECT_EQ(node.get_attr("M_FONTNAME"), "") << "an empty name is saved empty";
    EXPECT_EQ(node.get_attr("M_CELLCSIZE.CY"), "50");
    node.set_attr("M_BORDERSTYLE", "70000");
    CellResource loaded;
    // Both the saved resource and this one have the flag at 0, so the 1 after loading shows that
    // loading sets it and does not read it.
    loaded.SetShowTimu(0);
    ASSERT_TRUE(loaded.Load_serialize_utf8(&node));
    EXPECT_EQ(loaded.GetShowTimu(), 1);
    EXPECT_EQ(loaded.GetBold(), 1);
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(loaded.GetBorder(), 70000 & 0xFFFF);
    EXPECT_EQ(loaded.GetCellCSize(), (CSize{30, 50}));
}

}  // namespace
