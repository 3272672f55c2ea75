// The comparison rule's cell template drawing hand-made cells that name it, offscreen: the
// pieces where the answer differs from the question are drawn in the answer colour.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "page/model/CellBaseData.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "rules/yestra/panel/ZZSBiTemplete.h"

namespace {

// Paints one cell in three ways and counts reddish pixels: with the question shown, with the index
// shown instead, and with the question passed as its own answer.
TEST(ZZSBiTempleteTest, DrawsTheAnswerColourOnlyWhereTheAnswerDiffers) {
    static ZZSBiTemplete templete;  // registered for the program's life
    EXPECT_EQ(templete.GetTempleteName(), L"ZZSBiTemplete");
    Add2TempleteMap(&templete);

    CellResource resource;
    resource.SetFontSize(4);
    resource.SetTextColor(RGB(0, 0, 0));
    CellBaseData cell;
    cell.SetCellResPtr(&resource);
    cell.SetCellTmpltName(L"ZZSBiTemplete");
    // The question reads 3＋5○2＋7 and the answer 3＋5＝8＜9＝2＋7, so both ends match and only the
    // middle differs.
    const std::wstring question = L"3\uFF0B5\u25CB2\uFF0B7";
    const std::wstring answer = L"3\uFF0B5\uFF1D8\uFF1C9\uFF1D2\uFF0B7";
    cell.SetTimu(question);
    auto answerPixels = [&](int showQuestion, int showIndex, const std::wstring& shown) {
        resource.SetShowTimu(showQuestion);
        resource.SetShowIdx(showIndex);
        cell.SetDaan(shown);
        QImage image(900, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope destroys the device context before the image's pixels are read.
            CDC dc(&image);
            cell.CalculateCellRect(&dc);
            const CSize size = cell.GetCellSize();
            cell.DrawOneCell(&dc, {0, 0, size.cx, size.cy});
        }
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // The test needs strong red with weak green and blue. Black text fails on red,
                // white paper fails on green and blue, and a grey edge fails because its channels
                // are equal.
                red += qRed(p) > 140 && qGreen(p) < 110 && qBlue(p) < 110;
            }
        return red;
    };
    EXPECT_GT(answerPixels(1, 0, answer), 0);
    EXPECT_GT(answerPixels(0, 1, answer), 0);
    EXPECT_EQ(answerPixels(1, 0, question), 0);  // nothing differs
}

}  // namespace
