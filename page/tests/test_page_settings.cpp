/*
 * Checks that page settings survive a round trip through a key-value store reached by messages,
 * and under which keys they are stored. The settings tests install a service globally, and its
 * messages end in an in-memory store. That store keeps its values as text and logs its requests,
 * so a test can seed values before a load or inspect keys after a save. The remaining tests cover
 * the database path, code page conversion and the growth rules of a byte buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "page/model/PageSettings.h"
#include "page/paint/ByteBuffer.h"
#include "page/paint/CellResource.h"
#include "page/paint/CodePageText.h"
#include "testsupport/DataHome.h"
#include "testsupport/FakeLocalData.h"
#include "testsupport/FakeTivolk.h"

namespace {

// Dispatch and Subscribe forward to the same bus, so a handler registered through this service is
// the one that later receives its messages.
class ShellService final : public StubTivolk {
public:
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        return bus.Dispatch(id, wparam, lparam);
    }
    bool Subscribe(unsigned int id, iMsg* handler) override { return bus.Subscribe(id, handler); }
    std::wstring GetModuleDir() override { return L"/opt/varnel/"; }
    FakeTivolk bus;
};

class PageSettingsTest : public ::testing::Test {
protected:
    // The store subscribes before the service becomes the global one, so settings code finds its
    // handlers in place from the first message.
    PageSettingsTest() {
        shell.SubscribeOn(service);
        SetTivolkPtr(&service);
    }
    // The global pointer is cleared in the destructor body, which runs before the members are
    // destroyed, so it never points at a dead service.
    ~PageSettingsTest() override { SetTivolkPtr(nullptr); }

    ShellService service;
    FakeLocalData shell;
};

TEST_F(PageSettingsTest, AFreshTreeReadsZerosAndEmptyTexts) {
    PageSettingsData settings;
    // A stale title shows that loading an absent key overwrites the field with an empty text
    // instead of leaving it alone.
    settings.title = L"old";
    settings.LoadPageSettings("PageSettingsData\\");
    EXPECT_EQ(settings.topBlank, 0);
    EXPECT_EQ(settings.leftBlank, 0);
    EXPECT_FALSE(settings.headShown);
    EXPECT_EQ(settings.title, L"");
    EXPECT_EQ(settings.headContentFont, FontSettingsData{});
    EXPECT_EQ(ReadPrintMode("PrintSettings\\", "PrintM\\"), 0);
    EXPECT_EQ(shell.requests.back(), (std::pair<unsigned, std::string>{
                                         MSG_LOCAL_READ_INT, "PrintSettings\\PrintM\\Mode"}));
}

TEST_F(PageSettingsTest, OnlyTheEnabledHeadLineShows) {
    shell.values["PageSettingsData\\Head\\2\\Enable"] = L"1";
    shell.values["PageSettingsData\\Head\\2\\str"] = L"姓名：";
    shell.values["PageSettingsData\\Head\\3\\Enable"] = L"0";
    shell.values["PageSettingsData\\Head\\3\\str"] = L"班级：";
    PageSettingsData settings;
    settings.LoadPageSettings("PageSettingsData\\");
    int shown = 0;
    for (const HeadLineData& line : settings.headLines) {
        if (line.enabled) {
            ++shown;
            EXPECT_EQ(line.text, L"姓名：");
        }
    }
    EXPECT_EQ(shown, 1);
}

// Saving writes every key in its fixed order; loading gives the same record back.
TEST_F(PageSettingsTest, SavedSettingsComeBackAndKeepTheirKeyOrder) {
    PageSettingsData saved;
    saved.topBlank = 25;
    saved.rightBlank = 12;
    saved.headShown = false;
    saved.title = L"口算练习";
    saved.titleDaan = L"答案";
    saved.headLines[0] = {true, L"姓名"};
    saved.headLines[4] = {true, L"得分"};
    saved.sectionTitleFont = {L"黑体", 4, 5};
    saved.SavePageSettings("PageSettingsData\\");

    // The message id is part of the expectation: flags, numbers and texts are written by different
    // messages. The keys below omit the prefix, which the loop adds.
    const unsigned I = MSG_LOCAL_WRITE_INT, B = MSG_LOCAL_WRITE_BOOL, T = MSG_LOCAL_WRITE_WSTR;
    const std::vector<std::pair<unsigned, std::string>> order = {
        {I, "Blank\\Top"},
        {I, "Blank\\Bottom"},
        {I, "Blank\\Left"},
        {I, "Blank\\Right"},
        {B, "Head\\Enable"},
        {T, "Head\\Title"},
        {T, "Head\\TitleDaan"},
        {B, "Head\\0\\Enable"},
        {T, "Head\\0\\str"},
        {B, "Head\\1\\Enable"},
        {T, "Head\\1\\str"},
        {B, "Head\\2\\Enable"},
        {T, "Head\\2\\str"},
        {B, "Head\\3\\Enable"},
        {T, "Head\\3\\str"},
        {B, "Head\\4\\Enable"},
        {T, "Head\\4\\str"},
        {T, "Font\\HeadTitle\\Name"},
        {I, "Font\\HeadTitle\\Size"},
        {I, "Font\\HeadTitle\\Type"},
        {T, "Font\\HeadContent\\Name"},
        {I, "Font\\HeadContent\\Size"},
        {I, "Font\\HeadContent\\Type"},
        {T, "Font\\SectionTitle\\Name"},
        {I, "Font\\SectionTitle\\Size"},
        {I, "Font\\SectionTitle\\Type"},
        {T, "Font\\SectionContent\\Name"},
        {I, "Font\\SectionContent\\Size"},
        {I, "Font\\SectionContent\\Type"},
    };
    // This comparison has to come before the load below, because reads go into the same request
    // log. A size mismatch stops the test here, before the loop could index past the end of the
    // log.
    ASSERT_EQ(shell.requests.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(shell.requests[i].first, order[i].first) << i;
        EXPECT_EQ(shell.requests[i].second, "PageSettingsData\\" + order[i].second) << i;
    }
    EXPECT_EQ(shell.values["PageSettingsData\\Head\\Enable"], L"0");
    EXPECT_EQ(shell.values["PageSettingsData\\Blank\\Top"], L"25");

    PageSettingsData loaded;
    loaded.LoadPageSettings("PageSettingsData\\");
    EXPECT_EQ(loaded, saved);

    CellResource resource;
    resource.LoadFromFontSettingsData(loaded.sectionTitleFont);  // type 5: bold, underline
    EXPECT_EQ(resource.GetFontName(), L"黑体");
    EXPECT_EQ(resource.GetFontSize(), 4);
    EXPECT_EQ(resource.GetBold(), 1);
    EXPECT_EQ(resource.GetItalic(), 0);
    EXPECT_EQ(resource.GetUnderline(), 1);
    // The stored size is not a pixel height: size 4 gives a font of 20 pixels.
    EXPECT_EQ(resource.GetFont().pixelSize(), 20);
}

TEST_F(PageSettingsTest, ConnectStringAndCodePageText) {
    // The expected path is built on this data home, not on the module folder the service reports.
    ScopedDataHome home("/opt/data", false);
    EXPECT_EQ(GetDbConnectString(), "SQLITE:/opt/data/Varnel/data.db") << "the user's data folder";
    EXPECT_EQ(WideToCodePage(L"试卷.txt", 65001), "试卷.txt");
    EXPECT_EQ(WideToCodePage(L"", 936), "");
}

TEST(ByteBuffer, AssignGrowsWithHeadroomAndResizeZeroes) {
    ByteBuffer buffer;
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    // A nonzero counter is set first so that the check below proves Assign resets it.
    buffer.SetCounter(9);
    buffer.Assign(5, bytes);
    EXPECT_EQ(buffer.Length(), 5);
    // Assign reserves 64 bytes beyond the length when it has to grow: 5 + 64 = 69.
    EXPECT_EQ(buffer.Capacity(), 69);
    EXPECT_EQ(buffer.Counter(), 0);
    EXPECT_EQ(buffer.Data()[4], 5);
    // Source and destination overlap here: bytes 3, 4, 5 move to the front. Three bytes fit in the
    // 69 reserved, so the capacity stays.
    buffer.Assign(3, buffer.Data() + 2);  // from inside itself
    EXPECT_EQ(buffer.Data()[0], 3);
    EXPECT_EQ(buffer.Capacity(), 69);
    buffer.Assign(-1, bytes);
    buffer.Assign(4, nullptr);
    EXPECT_EQ(buffer.Length(), 3) << "refused input changes nothing";

    buffer.Resize(-4);
    EXPECT_EQ(buffer.Length(), 3);
    // Shrinking clears the kept bytes too: the first byte was 3 and now reads 0.
    buffer.Resize(2);
    EXPECT_EQ(buffer.Length(), 2);
    EXPECT_EQ(buffer.Data()[0], 0);
    buffer.Resize(100);
    // Unlike Assign, Resize grows to exactly the requested length, with no headroom.
    EXPECT_EQ(buffer.Capacity(), 100);
    EXPECT_EQ(buffer.Length(), 100);
    EXPECT_EQ(buffer.Data()[99], 0);
    buffer.SetDigestText("ABC");
    ByteBuffer copy(buffer);
    EXPECT_EQ(copy.GetDigestText(), "ABC");
    EXPECT_EQ(copy.Length(), 100);
}

}  // namespace
