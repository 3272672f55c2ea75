// The toolbars' placement as a main window saves it, read and fitted without a window: the
// window's own bytes come back as they were, a floating toolbar is kept within the screen,
// lines without toolbars go, and what is fitted fits as it stands.
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ToolbarPlacement.h"
#include "app/shell/UserToolbarSet.h"
#include "testsupport/KeptInputs.h"

namespace {

constexpr int32_t kVersion = UserToolbarSet::kPlacementVersion;
// The screen the kept inputs are fitted to (the fuzz target's).
constexpr CRect kScreen{0, 0, 1920, 1080};

std::string FromHex(const char* hex) {
    return QByteArray::fromHex(hex).toStdString();
}

// As the main window of Qt 6.4 saved them: one toolbar floating at (100, 120), 300 x 40; two
// toolbars after a break on the top and a move of the second to the left, which leaves an empty
// line on the top.
const char* const kFloatingHex =
    "000000ff00000001fd00000000000000000000000000000004000000040000000800000008fc00000001000000"
    "02000000010000001a00550073006500720054006f006f006c006200610072002d00300100000000ffffffff02"
    "5900c700288077";
const char* const kMovedHex =
    "000000ff00000001fd00000000000000000000000000000004000000040000000800000008fc00000003000000"
    "00000000010000001a00550073006500720054006f006f006c006200610072002d00310300000000ffffffff00"
    "0000000000000000000002000000010000001a00550073006500720054006f006f006c006200610072002d0030"
    "0100000000ffffffff00000000000000000000000200000000";

ToolbarPlacement::Toolbar Bar(const std::u16string& name) {
    ToolbarPlacement::Toolbar toolbar;
    toolbar.name = name;
    return toolbar;
}

std::u16string Digit(int i) {
    return std::u16string(1, static_cast<char16_t>(u'0' + i));
}

ToolbarPlacement FloatingAt(const CRect& rect) {
    ToolbarPlacement placement;
    ToolbarPlacement::Toolbar toolbar = Bar(u"UserToolbar-0");
    toolbar.SetFloatingRect(rect);
    placement.lines.push_back({2, {toolbar}});
    return placement;
}

TEST(ToolbarPlacement, TheWindowsOwnBytesComeBackAsTheyWere) {
    const std::string floating = FromHex(kFloatingHex);
    const std::optional<ToolbarPlacement> read = ToolbarPlacement::Read(floating, kVersion);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->lines.size(), 1u);
    const ToolbarPlacement::Toolbar& bar = read->lines[0].toolbars.at(0);
    EXPECT_EQ(bar.name, u"UserToolbar-0");
    EXPECT_TRUE(bar.Floating());
    EXPECT_EQ(bar.FloatingRect(), (CRect{100, 120, 400, 160}));
    EXPECT_EQ(read->Write(), floating);
    ToolbarPlacement::Toolbar again = bar;
    again.SetFloatingRect(bar.FloatingRect());
    EXPECT_EQ(again.geometry[0], bar.geometry[0]);
    EXPECT_EQ(again.geometry[1], bar.geometry[1]);
    // Within the screen it is kept as it is.
    ToolbarPlacement fitted = *read;
    fitted.Fit(kScreen);
    EXPECT_EQ(fitted, *read);

    const std::string moved = FromHex(kMovedHex);
    std::optional<ToolbarPlacement> withEmptyLine = ToolbarPlacement::Read(moved, kVersion);
    ASSERT_TRUE(withEmptyLine);
    EXPECT_EQ(withEmptyLine->Write(), moved);
    ASSERT_EQ(withEmptyLine->lines.size(), 3u);
    EXPECT_TRUE(withEmptyLine->lines[2].toolbars.empty());
    withEmptyLine->Fit(kScreen);
    ASSERT_EQ(withEmptyLine->lines.size(), 2u);
    EXPECT_EQ(withEmptyLine->lines[0].side, 0);  // left
    EXPECT_EQ(withEmptyLine->lines[1].toolbars.at(0).name, u"UserToolbar-0");
    EXPECT_FALSE(ToolbarPlacement::Read(moved, kVersion + 1));
}

// A floating toolbar ends within the screen's free area, no larger than it; nothing else of
// the placement changes, and the fitted placement fits as it stands.
TEST(ToolbarPlacement, AFloatingToolbarIsKeptWithinTheScreen) {
    const CRect screen{0, 0, 1920, 1080};
    const CRect right{1920, -200, 3200, 824};  // a second screen right of the first, higher
    const CRect both{0, -200, 3200, 1080};
    const struct {
        const char* what;
        CRect area;
        CRect from;
        CRect to;
    } cases[] = {
        {"within", screen, {100, 120, 400, 160}, {100, 120, 400, 160}},
        {"the largest the words hold", screen, {0, 0, 32767, 65535}, {0, 0, 1920, 1080}},
        {"30000 x 30000", screen, {0, 0, 30000, 30000}, {0, 0, 1920, 1080}},
        {"taller than the screen", screen, {50, 50, 350, 5050}, {50, 0, 350, 1080}},
        {"past the right edge", screen, {1800, 10, 2100, 50}, {1620, 10, 1920, 50}},
        {"past the bottom edge", screen, {10, 1070, 310, 1110}, {10, 1040, 310, 1080}},
        {"left of and above the screen", screen, {-500, -300, -200, -260}, {0, 0, 300, 40}},
        {"far away", screen, {-32767, 32768, -32467, 32808}, {0, 1040, 300, 1080}},
        {"no size", screen, {5000, 5000, 5000, 5000}, {1920, 1080, 1920, 1080}},
        {"on the second screen", both, {2000, -150, 2300, -110}, {2000, -150, 2300, -110}},
        {"above both screens", both, {2000, -400, 2300, -360}, {2000, -200, 2300, -160}},
        {"on a second screen no longer there",
         screen,
         {2000, -150, 2300, -110},
         {1620, 0, 1920, 40}},
        {"a screen right of the first alone", right, {0, 0, 300, 40}, {1920, 0, 2220, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolbarPlacement placement = FloatingAt(c.from);
        ASSERT_EQ(placement.lines[0].toolbars[0].FloatingRect(), c.from);
        placement.Fit(c.area);
        const ToolbarPlacement::Toolbar& bar = placement.lines[0].toolbars[0];
        EXPECT_TRUE(bar.Floating());
        EXPECT_EQ(bar.FloatingRect(), c.to);
        EXPECT_EQ(bar.name, u"UserToolbar-0");
        const std::optional<ToolbarPlacement> read =
            ToolbarPlacement::Read(placement.Write(), kVersion);
        ASSERT_TRUE(read);
        ToolbarPlacement again = *read;
        again.Fit(c.area);
        EXPECT_EQ(again, placement);
    }

    // With no free area the words can hold, nothing can float: the toolbar docks on its line.
    for (const CRect& none : {CRect{}, CRect{40000, 0, 50000, 1000}}) {
        ToolbarPlacement nowhere = FloatingAt({0, 0, 300, 40});
        nowhere.Fit(none);
        EXPECT_FALSE(nowhere.lines[0].toolbars[0].Floating());
        EXPECT_EQ(nowhere.lines[0].side, 2);
    }

    // A docked toolbar's place and size on its line stay within what a window writes.
    ToolbarPlacement docked;
    ToolbarPlacement::Toolbar wide = Bar(u"UserToolbar-1");
    wide.place = -0x7fffffff;
    wide.size = 0x7fffffff;
    docked.lines.push_back({3, {wide, Bar(u"UserToolbar-2")}});
    docked.Fit(screen);
    EXPECT_EQ(docked.lines[0].toolbars[0].place, -1);
    EXPECT_EQ(docked.lines[0].toolbars[0].size, ToolbarPlacement::kMaxExtent);
    EXPECT_EQ(docked.lines[0].toolbars[1], Bar(u"UserToolbar-2"));
}

// A window keeps lines that lost their toolbars and writes them; each start would add to them
// (a toolbar the stored placement does not name gets a line of its own). The program's own
// placement of ten toolbars with such lines is taken back, without them, and stays so.
TEST(ToolbarPlacement, LinesWithoutToolbarsGo) {
    ToolbarPlacement placement;
    for (int i = 0; i < 10; ++i) {
        placement.lines.push_back({2, {Bar(u"UserToolbar-" + Digit(i))}});
        placement.lines.push_back({i % 4, {}});
    }
    std::optional<std::string> fitted = UserToolbarSet::FitPlacement(placement.Write(), kScreen);
    ASSERT_TRUE(fitted);
    const std::optional<ToolbarPlacement> read = ToolbarPlacement::Read(*fitted, kVersion);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->lines.size(), 10u);
    for (const ToolbarPlacement::Line& line : read->lines)
        EXPECT_EQ(line.toolbars.size(), 1u);
    EXPECT_EQ(UserToolbarSet::FitPlacement(*fitted, kScreen), fitted);

    // Eleven toolbars are never the program's, however they are lined up.
    placement.lines.push_back({1, {Bar(u"UserToolbar-10")}});
    EXPECT_FALSE(UserToolbarSet::FitPlacement(placement.Write(), kScreen));
}

// The placements kept under fuzz/regressions/toolbar_placement/: a toolbar floating at
// 30000 x 30000 (a stored placement that once made every start take gigabytes), and the
// eleven lines a window saved after it was given ten, one of them empty, and a toolbar they
// did not name (once refused at the next start).
TEST(ToolbarPlacement, KeptInputsFitTheScreen) {
    ExpectKeptInput("toolbar_placement", "floating-30000.state",
                    FloatingAt({0, 0, 30000, 30000}).Write());
    ToolbarPlacement eleven;
    for (int i = 1; i < 10; ++i)
        eleven.lines.push_back({0, {Bar(u"UserToolbar-" + Digit(i))}});
    eleven.lines.push_back({0, {}});
    eleven.lines.push_back({2, {Bar(u"UserToolbar-0")}});
    ExpectKeptInput("toolbar_placement", "eleven-lines.state", eleven.Write());

    const auto kept = KeptInputs("toolbar_placement");
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& [name, bytes] : kept) {
        SCOPED_TRACE(name);
        const std::optional<std::string> fitted = UserToolbarSet::FitPlacement(bytes, kScreen);
        ASSERT_TRUE(fitted);
        const std::optional<ToolbarPlacement> read = ToolbarPlacement::Read(*fitted, kVersion);
        ASSERT_TRUE(read);
        EXPECT_LE(read->lines.size(), ToolbarPlacement::kMaxToolbars);
        for (const ToolbarPlacement::Line& line : read->lines) {
            EXPECT_FALSE(line.toolbars.empty());
            for (const ToolbarPlacement::Toolbar& toolbar : line.toolbars) {
                const CRect rect = toolbar.FloatingRect();
                EXPECT_TRUE(rect.left >= kScreen.left && rect.right <= kScreen.right &&
                            rect.top >= kScreen.top && rect.bottom <= kScreen.bottom);
            }
        }
    }
}

}  // namespace
