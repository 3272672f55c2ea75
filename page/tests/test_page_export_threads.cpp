// A PDF export whose pictures are compressed and whose documents are built by encoder threads
// while the calling thread draws: the files are the same bytes as when the calling thread does
// everything itself, grey and coloured sheets alike, with answers and without.
#include <gtest/gtest.h>

#include <string>

#include "PageFixture.h"
#include "page/output/PageExport.h"
#include "page/paint/CellResource.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/ExportSetData.h"
#include "testsupport/RunCommand.h"
#include "testsupport/TempDir.h"

namespace {

class PageExportThreadsTest : public PageFixture {
protected:
    TempDir dir{"varnel_export_threads_"};
};

TEST_F(PageExportThreadsTest, EncoderThreadsWriteTheSameFilesAsTheCallingThread) {
    struct Case {
        const char* name;
        COLORREF text;
        int answers;
        const char* kind;  // the colour space of the pictures
    } cases[] = {{"grey", RGB(0, 0, 0), 1, "gray"},
                 {"coloured", RGB(255, 0, 0), 1, "rgb"},
                 {"coloured, no answers", RGB(0, 128, 64), 0, "rgb"}};
    PageData& p = MakePage();
    CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(150));
    block->GetDataRes_OS()->SetColsPerLine(1);
    p.GetAllSet().RelayoutBlock(1, block);
    ASSERT_GE(p.GetPageCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block->GetDataRes_OS()->SetTextColor(c.text);
        p.GetAllSet().GetTitleBlock()->GetTitleRes_OS()->SetTextColor(c.text);
        ExportSetData options;
        options.m_DaanSave = c.answers;
        const std::wstring serial = dir.path().wstring() + L"/serial";
        const std::wstring parallel = dir.path().wstring() + L"/parallel";
        const ExportResult one = ExportPdf(p, options, serial, 0);
        const ExportResult many = ExportPdf(p, options, parallel, 3);
        ASSERT_TRUE(one.ok) << WideToUtf8(one.error);
        ASSERT_TRUE(many.ok) << WideToUtf8(many.error);
        ASSERT_EQ(one.files.size(), c.answers ? 2u : 1u);
        ASSERT_EQ(many.files.size(), one.files.size());
        for (size_t i = 0; i < one.files.size(); ++i) {
            const std::string a = ReadWholeFile(WideToUtf8(one.files[i]));
            EXPECT_EQ(a, ReadWholeFile(WideToUtf8(many.files[i]))) << "file " << i;
            EXPECT_NE(a.find("/Count " + std::to_string(p.GetPageCount())), std::string::npos);
            const std::string list =
                RunCommand("pdfimages -list '" + WideToUtf8(one.files[i]) + "'");
            EXPECT_NE(list.find(std::string("  ") + c.kind + " "), std::string::npos) << list;
        }
    }
}

}  // namespace
