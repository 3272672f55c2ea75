// Measuring and drawing units, series and conversion rows in the page's paint context.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>

#include "foundation/bindings/Msg.h"
#include "interfaces/BusIds.h"
#include "numdraw/KindDraw.h"
#include "page/paint/CDC.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/unitdraw/UnitDraw.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeTivolk.h"

namespace {

constexpr COLORREF kInk = RGB(0, 0, 255);

void Prepare(CDC& dc) {
    dc.SelectFont(MakeFont(24, 400, false, false, L"\u5B8B\u4F53"));
    dc.SetTextColor(kInk);
    dc.SetBkMode(TRANSPARENT);
}

// A row parsed from its text (a copy of a row would lose the chosen units).
struct Row : UnitConvCoreRow {
    explicit Row(const std::wstring& text) { LoadFromStr(text); }
};

class UnitDraw : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        bus_.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics_);
        Prepare(dc_);
    }
    void TearDown() override { SetTivolkPtr(nullptr); }

    FakeTivolk bus_;
    DiagnosticRecorder diagnostics_;
    CDC dc_{96};
};

TEST_F(UnitDraw, RectLXCutsASliceFromTheLeft) {
    const struct {
        CRect ref;
        int cx;
        CRect slice, rest;
        bool diagnosed;
    } cases[] = {
        {{10, 5, 60, 25}, 20, {10, 5, 30, 25}, {30, 5, 60, 25}, false},
        {{10, 5, 60, 25}, 50, {10, 5, 60, 25}, {60, 5, 60, 25}, false},
        // Too narrow: reported, and cut all the same.
        {{10, 5, 20, 25}, 30, {10, 5, 40, 25}, {40, 5, 20, 25}, true},
    };
    for (const auto& c : cases) {
        diagnostics_.texts.clear();
        CRect ref = c.ref;
        EXPECT_EQ(gCmd::RectL_X(ref, c.cx), c.slice) << c.cx;
        EXPECT_EQ(ref, c.rest) << c.cx;
        EXPECT_EQ(!diagnostics_.texts.empty(), c.diagnosed) << c.cx;
    }
}

TEST_F(UnitDraw, ARowMeasuresAsItsPartsSideBySide) {
    const std::wstring km = L"\u5343\u7C73", m = L"\u7C73";
    const Row one(L"\u957F\u5EA6#[3@" + km + L"]|[20@" + m + L"]|\uFF1D\u957F\u5EA6#[3020@" + m +
                  L"]|");
    // Each unit: its value beside its name; a series: its units side by side.
    const GroupUnit& ll = one.m_GU_LL;
    ASSERT_EQ(ll.m_RandOU.size(), 2u);
    const CSize three = YLSDraw(ll.m_RandOU[1].m_RandData).GetTextSize(dc_);
    const CSize kmName = dc_.GetTextExtent(km);
    EXPECT_EQ(GetUnitSize(dc_, ll.m_RandOU[1]).cx, three.cx + kmName.cx);
    EXPECT_EQ(GetGroupSize(dc_, ll).cx,
              GetUnitSize(dc_, ll.m_RandOU[0]).cx + GetUnitSize(dc_, ll.m_RandOU[1]).cx);

    const int equals = dc_.GetTextExtent(L"\uFF1D").cx;
    const CSize size = GetRowSize(dc_, one);
    EXPECT_EQ(size.cx, GetGroupSize(dc_, ll).cx + equals + GetGroupSize(dc_, one.m_GU_RL).cx);
    EXPECT_EQ(size.cy, std::max(GetGroupSize(dc_, ll).cy, dc_.GetTextExtent(L"\uFF1D").cy));

    // A second term on each side adds its operator and its series; blanks measure as drawn.
    const Row two(L"\u957F\u5EA6#[3@" + km + L"]|\uFF0B\u957F\u5EA6#[20@" + m +
                  L"]|\uFF1D\u957F\u5EA6#[3020@" + m + L"]|\uFF0D\u957F\u5EA6#[___@" + m + L"]|");
    EXPECT_EQ(GetRowSize(dc_, two).cx,
              GetGroupSize(dc_, two.m_GU_LL).cx + dc_.GetTextExtent(L"\uFF0B").cx +
                  GetGroupSize(dc_, two.m_GU_LR).cx + equals + GetGroupSize(dc_, two.m_GU_RL).cx +
                  dc_.GetTextExtent(L"\uFF0D").cx + GetGroupSize(dc_, two.m_GU_RR).cx);
    EXPECT_GT(GetGroupSize(dc_, two.m_GU_RR).cx, dc_.GetTextExtent(m).cx);
    EXPECT_TRUE(diagnostics_.texts.empty());
}

TEST_F(UnitDraw, AUnitOfStyleOneIsFramedAroundItsName) {
    const std::wstring text = L"\u957F\u5EA6#[7@\u7C73]|\uFF1D\u957F\u5EA6#[7@\u7C73]|";
    const Row row(text);
    const CSize size = GetRowSize(dc_, row);
    auto render = [&](int style) {
        QImage image(size.cx + 20, size.cy + 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            CDC dc(&image);
            Prepare(dc);
            Row shown(text);
            shown.m_GU_LL.m_RandOU[0].T = style;
            DrawRow(dc, shown, {10, 10, 10 + size.cx, 10 + size.cy});
        }
        return image;
    };
    // The name of the first unit starts after its value; its frame's left edge is black.
    const int nameLeft = 10 + YLSDraw(row.m_GU_LL.m_RandOU[0].m_RandData).GetTextSize(dc_).cx;
    const int middle = 10 + size.cy / 2;
    EXPECT_EQ(render(1).pixelColor(nameLeft, middle), QColor(Qt::black));
    const QImage plain = render(0);
    EXPECT_NE(plain.pixelColor(nameLeft, middle), QColor(Qt::black));
    // Something is drawn in the row's colour on both sides of the equals sign.
    auto inked = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 10; y < 10 + size.cy; ++y)
                if (plain.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    const int half = 10 + size.cx / 2;
    EXPECT_TRUE(inked(10, half - 12));
    EXPECT_TRUE(inked(half + 12, 10 + size.cx));
}

}  // namespace
