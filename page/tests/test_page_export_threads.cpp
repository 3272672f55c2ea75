// A PDF export whose pictures are compressed and whose documents are built by encoder threads
// while the calling thread draws: the files are the same bytes as when the calling thread does
// everything itself.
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
    PageData& p = MakePage();
    CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(80));
    block->GetDataRes_OS()->SetColsPerLine(1);
    block->GetDataRes_OS()->SetTextColor(RGB(255, 0, 0));
    p.GetAllSet().RelayoutBlock(1, block);
    ASSERT_GE(p.GetPageCount(), 3);  // more pages than encoders
    ExportSetData options;
    options.m_DaanSave = 1;
    const ExportResult one = ExportPdf(p, options, dir.path().wstring() + L"/serial", 0);
    const ExportResult many = ExportPdf(p, options, dir.path().wstring() + L"/parallel", 3);
    ASSERT_TRUE(one.ok) << WideToUtf8(one.error);
    ASSERT_TRUE(many.ok) << WideToUtf8(many.error);
    ASSERT_EQ(one.files.size(), 2u);
    ASSERT_EQ(many.files.size(), 2u);
    for (size_t i = 0; i < one.files.size(); ++i) {
        const std::string a = ReadWholeFile(WideToUtf8(one.files[i]));
        EXPECT_EQ(a, ReadWholeFile(WideToUtf8(many.files[i]))) << "file " << i;
        EXPECT_NE(a.find("/Count " + std::to_string(p.GetPageCount())), std::string::npos);
        const std::string list = RunCommand("pdfimages -list '" + WideToUtf8(one.files[i]) + "'");
        EXPECT_NE(list.find("  rgb "), std::string::npos) << list;
    }
}

}  // namespace
