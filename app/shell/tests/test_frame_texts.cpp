// What the main frame and the problem-set frame keep without widgets: the notice queue, the
// assertion report, the stored export options and the stored form of a problem set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/AssertionReport.h"
#include "app/shell/NoticeQueue.h"
#include "app/shell/ProblemSetText.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

// Push returns true only for the notice that finds the queue empty, so a batch asks for one
// showing: the first push gives true, the second false. TakeAll hands over the whole batch and
// empties the queue, which is why the push after it gives true again.
TEST(NoticeQueue, KeepsCopiesInOrderAndTellsWhenAShowingIsDue) {
    NoticeQueue queue;
    std::wstring text = L"第一条";
    EXPECT_TRUE(queue.Push(L"", text));
    text = L"changed";  // the queue holds its own copy
    EXPECT_FALSE(queue.Push(L"升级提示", L"第二条"));
    EXPECT_EQ(queue.TakeAll(),
              (std::vector<NoticeQueue::Notice>{{L"", L"第一条"}, {L"升级提示", L"第二条"}}));
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(queue.Push(L"", L"again"));
}

TEST(AssertionReport, EachTextOnceOnePerTickRetriedWhenRefused) {
    AssertionReport report;
    EXPECT_TRUE(report.Record("[a.cpp::F:1]-[x]"));
    EXPECT_FALSE(report.Record("[a.cpp::F:1]-[x]"));
    EXPECT_TRUE(report.Record(""));
    EXPECT_TRUE(report.Record("[b.cpp::G:2]-[y]"));
    std::vector<std::string> sent;
    bool accept = false;
    // The lambda holds accept by reference, so setting it to true further down changes what this
    // same sender answers.
    const AssertionReport::Send send = [&](int type, const std::string& body) {
        EXPECT_EQ(type, 1266);
        serialize_utf8 head;
        EXPECT_TRUE(head.load(body));
        EXPECT_EQ(head.get_name(), "HEAD");
        // A refused body is still checked above but not logged, so sent lists accepted texts only.
        if (accept)
            sent.push_back(head.get_attr("ASSERT"));
        return accept;
    };
    EXPECT_FALSE(report.Step(send));  // refused: still unsent
    EXPECT_EQ(report.Unsent(), 3u);
    accept = true;
    // Each accepted send makes Step return true; with three texts unsent, the fourth call finds
    // none and ends the loop.
    while (report.Step(send)) {
    }
    // Texts go out in sorted order, not in the order recorded: the empty text was recorded second
    // but is sent first. It counts as a text like the others.
    EXPECT_EQ(sent, (std::vector<std::string>{"", "[a.cpp::F:1]-[x]", "[b.cpp::G:2]-[y]"}));
    EXPECT_EQ(report.Unsent(), 0u);
}

TEST(ProblemSetText, ExportOptionsRoundTripAndFallBackToTheDefaults) {
    const ExportSetData defaults;
    ExportSetData options;
    options.m_PageSep = 0;
    options.m_DaanSave = 1;
    const std::string text = problemset::ExportSettingsText(options);
    serialize_utf8 head;
    ASSERT_TRUE(head.load(text));
    EXPECT_EQ(head.get_attr("NAME"), "SUBEXPORTSETDATA");
    const ExportSetData read = problemset::ReadExportSettings(text);
    EXPECT_EQ(read.m_PageSep, 0);
    EXPECT_EQ(read.m_DaanSave, 1);
    // Text that is empty or does not parse gives the defaults for both items.
    for (const std::string& bad : {std::string(), std::string("no tree")}) {
        const ExportSetData fallback = problemset::ReadExportSettings(bad);
        EXPECT_EQ(fallback.m_PageSep, defaults.m_PageSep);
        EXPECT_EQ(fallback.m_DaanSave, defaults.m_DaanSave);
    }
    // A missing item reads 0.
    serialize_utf8 partial("HEAD");
    // This head parses but has no M_DAANSAVE.
    partial.set_attr("M_PAGESEP", "1");
    EXPECT_EQ(problemset::ReadExportSettings(partial.generate()).m_DaanSave, 0);
}

TEST(ProblemSetText, AStoredSetKeepsThePageAndItsName) {
    serialize_utf8 page("SUBJECT");
    page.add_child("OS")->set_attr("N", "3");
    const std::string stored = problemset::StoredSetText(page.generate(true), L"加法练习");
    serialize_utf8 head;
    ASSERT_TRUE(head.load(stored));
    ASSERT_EQ(head.get_name(), "HEAD");
    ASSERT_NE(head.find_child("SUBJECT"), nullptr);
    std::string pageText;
    std::wstring name;
    ASSERT_TRUE(problemset::ReadStoredSet(stored, &pageText, &name));
    EXPECT_EQ(name, L"加法练习");
    // The page is parsed again and compared by attribute, so the test does not depend on how the
    // text is laid out.
    serialize_utf8 back;
    ASSERT_TRUE(back.load(pageText));
    EXPECT_EQ(back.find_child("OS")->get_attr("N"), "3");
    // A page that does not parse is stored as empty text, which ReadStoredSet refuses below.
    EXPECT_EQ(problemset::StoredSetText("not a page", L"x"), "");
    // A HEAD that parses is not enough: without a SUBJECT child it is refused.
    serialize_utf8 other("HEAD");
    other.add_child("OTHER");
    EXPECT_FALSE(problemset::ReadStoredSet(other.generate(), &pageText, &name));
    EXPECT_FALSE(problemset::ReadStoredSet("", &pageText, &name));
}

}  // namespace
