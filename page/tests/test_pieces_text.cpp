/*
 * Checks how text pieces and small controls are measured and painted, and how the string helpers
 * behave at the limits of their buffers. The paint tests draw into a QImage through a CDC that
 * lives in its own inner block, so it is gone before the pixels are read. Measured widths are
 * compared with GetTextExtent under the same font, so they follow the font at hand. The string
 * tests look at both the result code and the buffer left behind, because a failed call may also
 * empty the destination.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "page/paint/CDC.h"
#include "page/paint/CellCtrls.h"
#include "page/paint/CellResource.h"
#include "page/paint/PiecesText.h"
#include "page/paint/UGStr.h"
#include "testsupport/RecordingTivolk.h"

namespace {

TEST(PiecesText, PiecesInARowAddWidthsAndKeepTheTallestHeight) {
    CellResource resource;
    CDC dc(96);
    PiecesText piece;
    // The piece only points to the font, so the resource must outlive it.
    piece.m_pFont = &resource.GetFont();
    struct Part {
        const wchar_t* text;
        int bold;
    } parts[] = {{L"12", 0}, {L"+", 1}, {L"3", 0}};
    int width = 0, height = 0;
    for (const Part& p : parts) {
        QFont font = resource.GetFont();
        if (p.bold)
            font.setWeight(QFont::Bold);
        dc.SelectFont(font);
        const CSize extent = dc.GetTextExtent(p.text);
        width += extent.cx;
        height = std::max(height, extent.cy);
        piece.m_Text = p.text;
        piece.m_bBold = p.bold;
        // The same piece is measured three times and keeps its totals between the calls: the width
        // grows by each text and the height stays at the tallest. A new row therefore needs a
        // piece whose totals start again.
        piece.CalcPiecesText(&dc);
    }
    // Rules out a match of zero with zero when nothing could be measured.
    EXPECT_GT(width, 0);
    EXPECT_EQ(piece.m_Width, width);
    EXPECT_EQ(piece.m_Height, height);
}

// Drawn pieces show "&" as itself and advance by the text's own width; a transparent piece
// leaves what is behind it.
TEST(PiecesText, DrawingShowsAmpersandsAndAdvances) {
    CellResource resource;
    QImage drawn(120, 30, QImage::Format_RGB32), expected(120, 30, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    expected.fill(Qt::white);
    int advance = 0;
    {
        CDC dc(&drawn);
        PiecesText piece;
        piece.m_pFont = &resource.GetFont();
        piece.m_Text = L"a&b";
        piece.m_BkColor = PiecesText::kTransparent;
        piece.m_Rect = {5, 5, 115, 25};
        piece.DrawPiecesText(&dc);
        // Drawing moves the left edge of m_Rect past the text, so the next piece of the row starts
        // where this one ended. The box began at 5, which is taken off to get the advance.
        advance = piece.m_Rect.left - 5;
        dc.SelectFont(resource.GetFont());
        EXPECT_EQ(advance, dc.GetTextExtent(L"a&b").cx);
        EXPECT_EQ(piece.m_Width, advance);
    }
    {
        CDC dc(&expected);
        dc.SelectFont(resource.GetFont());
        dc.SetBkMode(TRANSPARENT);
        // The box is just as high as the text, so centring leaves the text at the top. The piece
        // had a box 20 high, and the equal images show that it draws from its top edge.
        CRect box{5, 5, 115, 5 + dc.GetTextExtent(L"a&b").cy};
        dc.DrawText(L"a&b", box, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EXPECT_EQ(drawn, expected) << "the ampersand shows, nothing is underlined";

    // A blank piece: an opaque background paints its box, a transparent one leaves it.
    for (COLORREF background : {RGB(255, 255, 255), PiecesText::kTransparent}) {
        // The red fill tells the two cases apart: it must remain under the transparent piece and
        // give way to white under the opaque one, although the text has only spaces.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            CDC dc(&image);
            PiecesText piece;
            piece.m_Text = L"   ";
            piece.m_BkColor = background;
            piece.m_Rect = {0, 0, 40, 30};
            piece.DrawPiecesText(&dc);
        }
        EXPECT_EQ(image.pixel(2, 5),
                  background == PiecesText::kTransparent ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    }
}

// The blanks "□" and "○" measure and draw full-width (the Chinese face has them half-width),
// beside other text, with the height of the selected font, through each way text is drawn.
TEST(PiecesText, BlanksAreFullWidth) {
    const QFont font = MakeFont(30, 400, false, false, L"宋体");
    CDC measure(96);
    measure.SelectFont(font);
    const CSize digit = measure.GetTextExtent(L"8");
    for (const wchar_t* blank : {L"\u25A1", L"\u25CB"}) {
        const CSize extent = measure.GetTextExtent(blank);
        EXPECT_GE(extent.cx, 27) << "as wide as the font is high";
        EXPECT_EQ(extent.cy, digit.cy);
        // The blank stands between ordinary characters, and the widths of the three parts must add
        // up: "3", the blank, then "&5" with the ampersand counted as a character.
        const std::wstring mixed = std::wstring(L"3") + blank + L"&5";
        EXPECT_EQ(measure.GetTextExtent(mixed).cx,
                  measure.GetTextExtent(L"3").cx + extent.cx + measure.GetTextExtent(L"&5").cx);
        CRect calc{0, 0, 0, 0};
        measure.DrawText(mixed, calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(calc.Width(), measure.GetTextExtent(mixed).cx);
    }

    // The ink of a blank drawn at x = 10: wide, and inside its measured extent.
    const struct {
        const char* way;
        std::function<void(CDC&, const std::wstring&)> draw;
    } ways[] = {
        {"TextOut", [](CDC& dc, const std::wstring& text) { dc.TextOut(10, 5, text); }},
        {"DrawText",
         [](CDC& dc, const std::wstring& text) {
             CRect box{10, 5, 190, 55};
             // The box is 180 wide, far more than one blank needs, so the ellipsis flag must not
             // change what is drawn.
             dc.DrawText(text, box, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
         }},
        {"PiecesText",
         [&font](CDC& dc, const std::wstring& text) {
             PiecesText piece;
             piece.m_pFont = &font;
             piece.m_Text = text;
             piece.m_BkColor = PiecesText::kTransparent;
             piece.m_Rect = {10, 5, 190, 55};
             piece.DrawPiecesText(&dc);
         }},
    };
    for (const auto& way : ways) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            CDC dc(&image);
            dc.SelectFont(font);
            dc.SetBkMode(TRANSPARENT);
            way.draw(dc, L"\u25A1");
        }
        // The limits start crossed, so an image without ink gives -1 - 200 + 1 = -200 and fails
        // the width check.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // The font is 30 high, so a half-width blank would take about 15. Ink 21 wide can only
        // come from the full-width form.
        EXPECT_GE(right - left + 1, 21) << way.way;
        EXPECT_GE(left, 10) << way.way;
        EXPECT_LT(right, 10 + measure.GetTextExtent(L"\u25A1").cx) << way.way;
    }
}

TEST(PiecesText, ANullContextIsReported) {
    // The service is set for the whole program, so the pointer is cleared again before this local
    // object goes away.
    RecordingTivolk service;
    SetTivolkPtr(&service);
    PiecesText piece;
    piece.FillDc(nullptr);
    piece.CalcPiecesText(nullptr);
    SetTivolkPtr(nullptr);
    const auto texts = service.Diagnostics();
    // Two calls get a null context but only one text is recorded, the one from FillDc;
    // CalcPiecesText returns without a report.
    ASSERT_EQ(texts.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(texts[0].rfind("[PageCommon\\UITemplete\\PiecesText::PiecesText::FillDc:", 0), 0u)
        << texts[0];
    EXPECT_NE(texts[0].find("]-[dc]"), std::string::npos);
}

TEST(CheckBoxCtrl, ASmallRectangleShowsOnlyTheBackground) {
    // At 11 all 121 pixels are background, with no room used for the square; at 20 the square and
    // the tick appear, and the square's line reaches the corner pixel.
    for (int side : {11, 20}) {
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            CDC dc(&image);
            CheckBoxCtrl::DrawCtrl(&dc, {0, 0, side, side}, 0x1000, false);
        }
        int black = 0, white = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                black += image.pixel(x, y) == qRgb(0, 0, 0);
                white += image.pixel(x, y) == qRgb(255, 255, 255);
            }
        }
        if (side == 11) {
            EXPECT_EQ(white, 11 * 11);
        } else {
            EXPECT_GT(black, 20) << "the square and the tick";
            EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
        }
    }
}

TEST(UGStr, CopiesAndAppendsWithinTheDestination) {
    // Room for five characters and the terminator, so "abcde" just fits and "abcdef" doesn't.
    wchar_t dest[6];
    struct Case {
        const wchar_t* src;
        int result;
        std::wstring after;
    } copies[] = {{L"abc", 0, L"abc"},
                  {L"abcde", 0, L"abcde"},
                  {L"abcdef", ERANGE, L""},
                  {nullptr, EINVAL, L""}};
    for (const Case& c : copies) {
        // The buffer is filled without a terminator before each copy, so an empty result shows
        // that the failed call wrote one itself.
        std::wmemset(dest, L'x', 6);
        EXPECT_EQ(UGStr::tcscpy(dest, 6, c.src), c.result);
        EXPECT_EQ(std::wstring(dest), c.after);
    }
    EXPECT_EQ(UGStr::tcscpy(nullptr, 6, L"a"), EINVAL);
    EXPECT_EQ(UGStr::tcscpy(dest, 0, L"a"), EINVAL);

    EXPECT_EQ(UGStr::tcsncpy(dest, 6, L"abcdefgh", 3), 0);
    EXPECT_EQ(std::wstring(dest), L"abc");
    // With kTruncate a text that is too long is cut to the five characters that fit and reported
    // as kStruncate, where a plain copy would return ERANGE and empty the buffer.
    EXPECT_EQ(UGStr::tcsncpy(dest, 6, L"abcdefgh", UGStr::kTruncate), UGStr::kStruncate);
    EXPECT_EQ(std::wstring(dest), L"abcde");

    UGStr::tcscpy(dest, 6, L"ab");
    EXPECT_EQ(UGStr::tcscat(dest, 6, L"cd"), 0);
    EXPECT_EQ(std::wstring(dest), L"abcd");
    // "abcd" and "ef" need seven places with the terminator. The text that was there before is
    // lost as well, so the next check has to fill the buffer again.
    EXPECT_EQ(UGStr::tcscat(dest, 6, L"ef"), ERANGE);
    EXPECT_EQ(std::wstring(dest), L"");
    UGStr::tcscpy(dest, 6, L"ab");
    EXPECT_EQ(UGStr::tcsncat(dest, 6, L"cdefg", UGStr::kTruncate), UGStr::kStruncate);
    EXPECT_EQ(std::wstring(dest), L"abcde");
    std::wmemset(dest, L'x', 6);
    EXPECT_EQ(UGStr::tcscat(dest, 6, L"a"), EINVAL) << "no terminator within the size";

    char narrow[4];
    EXPECT_EQ(UGStr::strncpy(narrow, 4, "abcdef", 2), 0);
    EXPECT_STREQ(narrow, "ab");
    EXPECT_EQ(UGStr::strncpy(narrow, 4, "abcdef", 5), ERANGE);
    EXPECT_STREQ(narrow, "");

    // An array and not a pointer to a literal, because the tokenizer writes into the text. The
    // context keeps the position between the calls, and the two semicolons in a row count as one
    // separator, so no empty token comes out.
    wchar_t text[] = L"1,2;;3";
    wchar_t* context = nullptr;
    std::vector<std::wstring> tokens;
    for (wchar_t* t = UGStr::tcstok(text, L",;", &context); t;
         t = UGStr::tcstok(nullptr, L",;", &context))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"1", L"2", L"3"}));
}

TEST(UGStr, FormatsAndConvertsWithinTheDestination) {
    char buffer[8];
    EXPECT_EQ(UGStr::sprintf(buffer, sizeof buffer, "%d.%s", 12, "5"), 4);
    EXPECT_STREQ(buffer, "12.5");
    // Nine characters need ten places with the terminator. The result is -1 and the buffer is
    // emptied, not left with a cut text.
    EXPECT_EQ(UGStr::sprintf(buffer, sizeof buffer, "%s", "too long!"), -1);
    EXPECT_STREQ(buffer, "");
    wchar_t wide[8];
    EXPECT_EQ(UGStr::stprintf(wide, 8, L"%ls%d", L"第", 3), 2);
    EXPECT_EQ(std::wstring(wide), L"第3");
    EXPECT_EQ(UGStr::stprintf(wide, 8, L"%ls", L"much too long"), -1);
    EXPECT_EQ(std::wstring(wide), L"");

    // The text has 7 bytes in UTF-8 but 3 wide characters, and the result counts the terminator,
    // hence 4. The first four bytes give two characters, hence 3 further down.
    EXPECT_EQ(UGStr::mbstowcs(wide, 8, "第3题", UGStr::kTruncate), 4u);
    EXPECT_EQ(std::wstring(wide), L"第3题");
    EXPECT_EQ(UGStr::mbstowcs(wide, 3, "第3题", 7), 0u) << "does not fit";
    EXPECT_EQ(UGStr::mbstowcs(wide, 8, "第3题", 4), 3u) << "the first four bytes";
    size_t written = 0;
    EXPECT_EQ(UGStr::wcstombs(&written, buffer, sizeof buffer, L"第3题", UGStr::kTruncate), 0);
    EXPECT_EQ(written, 8u);
    EXPECT_STREQ(buffer, "第3题");
    EXPECT_EQ(UGStr::wcstombs(&written, buffer, 6, L"第3题", 3), ERANGE);
    // Five bytes are free before the terminator: the first character takes three and the digit
    // one, and the last would need three more, so it is left out whole. The result is 0 although
    // the text was cut.
    EXPECT_EQ(UGStr::wcstombs(&written, buffer, 6, L"第3题", UGStr::kTruncate), 0);
    EXPECT_STREQ(buffer, "第3") << "cut at a character";

    int point = -1, sign = -1;
    // The digits come without a point, whose position is returned apart: "314" with 1 means 3.14,
    // and "123" with 2 and the sign set means -12.3.
    EXPECT_EQ(UGStr::fcvt(3.14159, 2, &point, &sign), "314");
    EXPECT_EQ(point, 1);
    EXPECT_EQ(sign, 0);
    EXPECT_EQ(UGStr::fcvt(-12.345, 1, &point, &sign), "123");
    EXPECT_EQ(point, 2);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(UGStr::fcvt(1e300, 2, &point, &sign), "") << "more digits than the buffer";
    EXPECT_EQ(UGStr::fcvt(1.5, -1, &point, &sign), "");
    EXPECT_EQ(point, 0);
}

}  // namespace

// The spin button's halves: the upper half steps up, the lower down, edges included; the
// middle line belongs to the lower half.
TEST(SpinButtonCtrl, ClickedUpDownByHalf) {
    // The rectangle runs from 10 to 34, so its middle is 22: a click at 21 steps up and one at 22
    // steps down. The right edge 117 and the bottom edge 34 still count as inside.
    const CRect spin{100, 10, 117, 34};
    const struct {
        CPoint point;
        int expected;
    } cases[] = {
        {{100, 10}, 1}, {{116, 21}, 1}, {{108, 22}, 2}, {{117, 34}, 2},
        {{99, 15}, 0},  {{118, 15}, 0}, {{108, 9}, 0},  {{108, 35}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpinButtonCtrl::ClickedUpDown(spin, c.point), c.expected)
            << c.point.x << "," << c.point.y;
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        CDC dc(&image);
        // The point lies outside the rectangle, so neither half is under it.
        SpinButtonCtrl::DrawCtrl(&dc, {0, 0, 17, 24}, CPoint{-1, -1}, false);
    }
    EXPECT_NE(image.pixel(8, 5), qRgb(255, 0, 0)) << "drawn inside its rectangle";
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0)) << "nothing outside it";
}
