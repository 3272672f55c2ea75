// Measuring and drawing of the number kinds through their adapters, rendered offscreen into
// images. The checks look
// at where ink lands relative to other ink, never at exact glyph metrics.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numdraw/FengShuDraw.h"
#include "numdraw/KindDraw.h"
#include "numkinds/FSRange.h"
#include "numkinds/XSRange.h"
#include "numkinds/XiaoShu.h"
#include "numkinds/YLS.h"
#include "numkinds/YLSRange.h"
#include "numkinds/ZSRange.h"
#include "numkinds/tests/NumTestSupport.h"
#include "page/paint/CDC.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 200;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr COLORREF kInk = RGB(200, 0, 0);

// A context in the state the tests draw with: a large font, red text on no background.
void Prepare(CDC& dc) {
    dc.SelectFont(MakeFont(40, 400, false, false, L"宋体"));
    dc.SetTextColor(kInk);
    dc.SetBkMode(TRANSPARENT);
}

QImage Render(const std::function<void(CDC&)>& paint) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kWhite);
    {
        CDC dc(&image);
        Prepare(dc);
        paint(dc);
    }
    return image;
}

CSize Measure(const std::function<CSize(CDC&)>& measure) {
    CDC dc(96);
    Prepare(dc);
    return measure(dc);
}

int HalfWideChar() {
    CDC dc(96);
    Prepare(dc);
    return dc.GetTextExtent(L"\u5E57").cx / 2;
}

// The box of every pixel where a differs from b (b null: every non-white pixel); right and
// bottom just past it; empty when none.
CRect InkBox(const QImage& a, const QImage* b = nullptr) {
    CRect box{kWidth, kHeight, 0, 0};
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == (b ? b->pixel(x, y) : kWhite))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

// Runs of consecutive columns (or rows) of the box that hold ink, as [first, last + 1).
std::vector<std::pair<int, int>> InkRuns(const QImage& image, const CRect& box, bool columns) {
    std::vector<std::pair<int, int>> runs;
    const int from = columns ? box.left : box.top;
    const int to = columns ? box.right : box.bottom;
    for (int i = from; i < to; ++i) {
        bool ink = false;
        const int across = columns ? box.bottom : box.right;
        for (int j = columns ? box.top : box.left; j < across && !ink; ++j)
            ink = (columns ? image.pixel(i, j) : image.pixel(j, i)) != kWhite;
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second == i)
            runs.back().second = i + 1;
        else
            runs.emplace_back(i, i + 1);
    }
    return runs;
}

// A value measured and drawn by its kind's adapter.
template <class Kind>
CSize SizeOf(CDC& dc, const Kind& value) {
    return KindDraw<Kind>(value).GetTextSize(dc);
}

template <class Kind>
void DrawIn(CDC& dc, const Kind& value, const CRect& r) {
    KindDraw<Kind>(value).Draw(dc, r.left, r.top, r.right, r.bottom);
}

YLS Parsed(const std::wstring& text) {
    YLS v;
    EXPECT_TRUE(v.Parse(text));
    return v;
}

XSRange DecimalRange(int cb) {
    return XSRange(2, cb, ZSRange(0, 0), ZSRange(5, 25));
}

FSRange FractionRange() {
    return FSRange(ZSRange(0, 2), ZSRange(1, 9), ZSRange(2, 10));
}

// Something that measures and draws.
struct Drawable {
    std::string name;
    std::function<CSize(CDC&)> measure;
    std::function<void(CDC&, const CRect&)> draw;
    bool centred = true;  // the decimal range starts half a "幗" left of the centred place
};

template <class T>
Drawable Member(std::string name, std::shared_ptr<T> value, bool centred = true) {
    return {std::move(name), [value](CDC& dc) { return SizeOf(dc, *value); },
            [value](CDC& dc, const CRect& r) { DrawIn(dc, *value, r); }, centred};
}

std::vector<Drawable> AllKinds() {
    auto fraction = std::make_shared<FengShu>(3, 1, 12);
    return {
        Member("integer range", std::make_shared<ZSRange>(0, 100)),
        Member("recurring decimal", std::make_shared<XiaoShu>(Dec(0, 123, 3, 2))),
        Member("decimal range", std::make_shared<XSRange>(DecimalRange(2)), false),
        Member("fraction range", std::make_shared<FSRange>(FractionRange())),
        Member("integer", std::make_shared<YLS>(Parsed(L"-42"))),
        Member("free text", std::make_shared<YLS>(Parsed(L"abc"))),
        Member("rational decimal", std::make_shared<YLS>(Parsed(L"2.5"))),
        Member("rational fraction", std::make_shared<YLS>(Parsed(L"3&1/12"))),
        Member("value range", std::make_shared<YLSRange>(ZSRange(1, 9))),
        Member("decimal value range", std::make_shared<YLSRange>(DecimalRange(1)), false),
        Member("fraction value range", std::make_shared<YLSRange>(FractionRange())),
        {"fraction", [fraction](CDC& dc) { return GetFengShuTextSize(dc, *fraction); },
         [fraction](CDC& dc, const CRect& r) {
             DrawFengShu(dc, *fraction, r.left, r.top, r.right, r.bottom);
         }},
    };
}

TEST(NumberDrawing, EveryKindShowsWholeInItsMeasuredSizeAndCentred) {
    const int half = HalfWideChar();
    for (const Drawable& kind : AllKinds()) {
        SCOPED_TRACE(kind.name);
        const CSize size = Measure(kind.measure);
        ASSERT_GT(size.cx, 0);
        ASSERT_GT(size.cy, 0);
        // A drawing context measures as the measuring one does.
        Render([&](CDC& dc) { EXPECT_EQ(kind.measure(dc), size); });

        // In a rectangle of exactly its size the value stays inside it, give or take the half
        // "幗" of slack on each side and the recurring dots on the upper edge.
        const CRect tight{100, 60, 100 + size.cx, 60 + size.cy};
        const QImage image = Render([&](CDC& dc) { kind.draw(dc, tight); });
        const CRect ink = InkBox(image);
        ASSERT_FALSE(ink.IsRectEmpty());
        EXPECT_GE(ink.left, tight.left - half);
        EXPECT_LE(ink.right, tight.right + half);
        EXPECT_GE(ink.top, tight.top - half);
        EXPECT_LE(ink.bottom, tight.bottom);

        // In a large rectangle it is centred (not cut, nothing lost).
        const CRect large{0, 0, kWidth, kHeight};
        const QImage wide = Render([&](CDC& dc) { kind.draw(dc, large); });
        const CRect inkWide = InkBox(wide);
        EXPECT_NEAR(inkWide.Width(), ink.Width(), 2);
        const int offset = (inkWide.left + inkWide.right) / 2 - kWidth / 2;
        if (kind.centred) {
            EXPECT_LE(std::abs(offset), 4);
        } else {
            EXPECT_NEAR(offset, -half, 4);
        }
        EXPECT_LE(std::abs((inkWide.top + inkWide.bottom) / 2 - kHeight / 2), size.cy / 4);
    }
}

TEST(NumberDrawing, SizesFollowTheShownTextNotTheStoredForm) {
    CDC dc(96);
    Prepare(dc);
    const CSize line = dc.GetTextExtent(L"0");
    // A decimal measures without its recurring count.
    EXPECT_EQ(SizeOf(dc, Dec(0, 3, 1, 1)), dc.GetTextExtent(L"0.3"));
    EXPECT_EQ(SizeOf(dc, DecimalRange(2)), dc.GetTextExtent(L"[0, 0].[05, 25]"));
    // A fraction is as wide as its whole part and its wider term, two lines high; a whole
    // part 0 takes no room.
    EXPECT_EQ(GetFengShuTextSize(dc, FengShu(3, 1, 12)),
              (CSize{dc.GetTextExtent(L"3").cx + dc.GetTextExtent(L"12").cx, 2 * line.cy}));
    EXPECT_EQ(GetFengShuTextSize(dc, FengShu(0, 7, 8)),
              (CSize{dc.GetTextExtent(L"7").cx, 2 * line.cy}));
    EXPECT_EQ(SizeOf(dc, Parsed(L"0&7/8")), GetFengShuTextSize(dc, FengShu(0, 7, 8)));
    EXPECT_EQ(SizeOf(dc, FractionRange()).cx, dc.GetTextExtent(L"[0, 2]").cx +
                                                  dc.GetTextExtent(L"[2, 10]").cx +
                                                  dc.GetTextExtent(L"\u7B80\uFF1C").cx);
    // A text form is measured from its texts.
    EXPECT_EQ(SizeOf(dc, Parsed(L"x&yy/z")),
              (CSize{dc.GetTextExtent(L"x").cx + dc.GetTextExtent(L"yy").cx, 2 * line.cy}));
    EXPECT_EQ(SizeOf(dc, Parsed(L"a.5:2")), dc.GetTextExtent(L"a.5:2"));
}

// The pixels that only the dots account for: the value drawn against the same text without
// its recurring count.
struct Dots {
    CRect box;                              // the dots' box (empty when none)
    std::vector<std::pair<int, int>> runs;  // the dots' column runs
    CRect text;                             // the text's ink
};

template <class T>
Dots DotsOf(const T& recurring, const T& plain, const CRect& rect) {
    const QImage with = Render([&](CDC& dc) { DrawIn(dc, recurring, rect); });
    const QImage without = Render([&](CDC& dc) { DrawIn(dc, plain, rect); });
    Dots dots{InkBox(with, &without), {}, InkBox(without)};
    if (!dots.box.IsRectEmpty()) {
        QImage only(kWidth, kHeight, QImage::Format_RGB32);
        only.fill(kWhite);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    only.setPixel(x, y, with.pixel(x, y));
                    EXPECT_EQ(FromQColor(QColor(with.pixel(x, y))), kInk) << x << "," << y;
                }
            }
        }
        dots.runs = InkRuns(only, dots.box, true);
    }
    return dots;
}

TEST(NumberDrawing, RecurringDotsStandAboveTheFirstAndLastRecurringDigits) {
    const CRect rect{0, 0, kWidth, kHeight};
    int advance = 0;
    Render([&](CDC& dc) { advance = dc.GetTextExtent(L"3").cx; });

    // 0.123 with "23" recurring: a dot over the 3 and one over the 2, above the digits.
    const Dots two = DotsOf(Dec(0, 123, 3, 2), Dec(0, 123, 3, 0), rect);
    ASSERT_EQ(two.runs.size(), 2u);
    EXPECT_LT(two.box.top, two.text.top);
    const int right = two.text.right;  // the ink edge of the last digit
    const int last = (two.runs[1].first + two.runs[1].second) / 2;
    const int first = (two.runs[0].first + two.runs[0].second) / 2;
    EXPECT_GT(last, right - advance);
    EXPECT_LE(last, right);
    EXPECT_GT(first, right - 2 * advance);
    EXPECT_LE(first, right - advance);

    // One recurring digit: one dot, over the last digit.
    const Dots one = DotsOf(Dec(0, 123, 3, 1), Dec(0, 123, 3, 0), rect);
    ASSERT_EQ(one.runs.size(), 1u);
    EXPECT_EQ(one.runs[0], two.runs[1]);

    // The same through a rational value.
    YLS value;
    value.SetXiaoShu(Dec(0, 123, 3, 2));
    YLS plain;
    plain.SetXiaoShu(Dec(0, 123, 3, 0));
    EXPECT_EQ(DotsOf(value, plain, rect).box, two.box);

    // A text cut to fit its rectangle loses its tail: no dots over the wrong characters.
    EXPECT_TRUE(
        DotsOf(Dec(0, 123, 3, 2), Dec(0, 123, 3, 0), {300, 0, 320, kHeight}).box.IsRectEmpty());
}

TEST(NumberDrawing, DecimalRangeDotsBothBounds) {
    const CRect rect{0, 0, kWidth, kHeight};
    // [0, 0].[05, 25] with two recurring places: dots over 0 and 5 of the lower bound and
    // over 2 and 5 of the upper one, all on one line above the text.
    const Dots two = DotsOf(DecimalRange(2), DecimalRange(0), rect);
    ASSERT_EQ(two.runs.size(), 4u);
    EXPECT_LT(two.box.top, two.text.top);
    EXPECT_LE(two.box.Height(), two.text.Height() / 2);
    // The last dot is over the upper bound's last digit, just left of the closing bracket.
    int bracket = 0;
    Render([&](CDC& dc) { bracket = dc.GetTextExtent(L"]").cx; });
    EXPECT_LE(two.runs[3].second, two.text.right - bracket / 2);
    EXPECT_GT(two.runs[3].first, two.text.right - 3 * bracket);

    // One recurring place: one dot per bound, the later of each pair above.
    const Dots one = DotsOf(DecimalRange(1), DecimalRange(0), rect);
    ASSERT_EQ(one.runs.size(), 2u);
    EXPECT_EQ(one.runs[0], two.runs[1]);
    EXPECT_EQ(one.runs[1], two.runs[3]);
}

// The rows of the longest run of pixels in exactly the colour c: a bar drawn in it.
CRect LongestRun(const QImage& image, const CRect& box, COLORREF c) {
    CRect best;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right;) {
            int end = x;
            while (end < box.right && FromQColor(QColor(image.pixel(end, y))) == c)
                ++end;
            if (end - x > best.Width())
                best = {x, y, end, y + 1};
            else if (end > x && x == best.left && end == best.right && y == best.bottom)
                best.bottom = y + 1;
            x = std::max(end, x + 1);
        }
    }
    return best;
}

TEST(NumberDrawing, FractionBarSeparatesNumeratorFromDenominator) {
    const CRect rect{0, 0, kWidth, kHeight};
    for (const std::wstring text : {L"0&1/12", L"3&1/12", L"x&1/yz"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const YLS value = Parsed(text);
        const QImage image = Render([&](CDC& dc) { DrawIn(dc, value, rect); });
        const CRect ink = InkBox(image);
        const CRect bar = LongestRun(image, ink, kInk);
        ASSERT_GT(bar.Width(), 0);
        EXPECT_LE(bar.Height(), 3);
        // Across the bar's width: numerator, bar, denominator, each apart from the others;
        // nothing reaches past the bar's ends.
        const CRect column{bar.left, ink.top, bar.right, ink.bottom};
        const std::vector<std::pair<int, int>> rows = InkRuns(image, column, false);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1], std::make_pair(bar.top, bar.bottom));
        EXPECT_EQ(ink.right, bar.right);
        // The whole part, when there is one, stands left of the bar, across its line.
        const CRect left{ink.left, ink.top, bar.left, ink.bottom};
        if (text[0] == L'0') {
            EXPECT_EQ(ink.left, bar.left);
        } else {
            const std::vector<std::pair<int, int>> wholeRows = InkRuns(image, left, false);
            ASSERT_EQ(wholeRows.size(), 1u);
            EXPECT_LT(wholeRows[0].first, bar.top);
            EXPECT_GT(wholeRows[0].second, bar.bottom);
        }
    }
}

TEST(NumberDrawing, TextsAreDrawnAsTheyStand) {
    const CRect rect{20, 10, 600, 150};
    const auto plain = [&](const std::wstring& text) {
        return Render([&](CDC& dc) {
            CRect wide = rect;
            wide.InflateRect(HalfWideChar(), 0);
            dc.DrawText(text, wide, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        });
    };
    const auto drawn = [&](const auto& value) {
        return Render([&](CDC& dc) { DrawIn(dc, value, rect); });
    };
    // A free text, an integer, and a decimal in text form whose places hold a ':' (neither
    // cut there nor dotted).
    EXPECT_EQ(drawn(Parsed(L"abc")), plain(L"abc"));
    EXPECT_EQ(drawn(Parsed(L"-42")), plain(L"-42"));
    EXPECT_EQ(drawn(Parsed(L"a.5:2")), plain(L"a.5:2"));
    EXPECT_EQ(drawn(ZSRange(3, 2)), plain(L"[\u8303\u56F4\u65E0\u6548]"));
}

TEST(NumberDrawing, DrawingLeavesTheContextAsItWas) {
    Render([](CDC& dc) {
        const QPen pen = dc.GetCurrentPen();
        const QBrush brush = dc.GetCurrentBrush();
        const QFont font = dc.GetCurrentFont();
        DrawIn(dc, Dec(0, 123, 3, 2), {0, 0, kWidth, kHeight});
        DrawIn(dc, DecimalRange(2), {0, 0, kWidth, kHeight});
        DrawFengShu(dc, FengShu(1, 2, 3), 0, 0, kWidth, kHeight);
        EXPECT_EQ(dc.GetCurrentPen(), pen);
        EXPECT_EQ(dc.GetCurrentBrush(), brush);
        EXPECT_EQ(dc.GetCurrentFont(), font);
        EXPECT_EQ(dc.GetTextColor(), kInk);
        EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
        EXPECT_EQ(dc.SaveDC(), 1);  // nothing left on the stack of saved states
        dc.RestoreDC(-1);
    });
}

}  // namespace
