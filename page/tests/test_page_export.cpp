// Output of a sheet: paper pages drawn white with only the cells, the modes put back
// afterwards; the text export's bytes; PDF files checked with poppler's pdfinfo (page count,
// A4 size) and pdftoppm (the cells show); the save dialog's choices; failures reported with
// nothing left behind; and the sample picture.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "PageFixture.h"
#include "page/model/OutputScope.h"
#include "page/model/db_sample.h"
#include "page/output/PageExport.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "page/widgets/PageCtrl.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/ExportSetData.h"
#include "platform/runtime/FileShower.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "testsupport/RunCommand.h"
#include "testsupport/StubTivolk.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Page sizes are in points, 72 to the inch. A value that pdfinfo did not report stays 0, which no
// expected value in these tests matches.
struct PdfInfo {
    int pages = 0;
    double width = 0;
    double height = 0;
};

// The number after a label in pdfinfo's output ("Pages:", "Page size:"), and for the size
// the number after " x ".
double NumberAfter(const std::string& text, const std::string& label, bool second = false) {
    size_t at = text.find(label);
    if (at == std::string::npos)
        return 0;
    at += label.size();
    // In "Page size: 595.276 x 841.89 pts" the search for " x " starts behind the label, and the 3
    // steps over it to the height. If there is no " x ", the position becomes npos and the next
    // line returns 0.
    if (second && (at = text.find(" x ", at)) != std::string::npos)
        at += 3;
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at);
}

PdfInfo InfoOf(const fs::path& pdf) {
    // Error messages are folded into the text. If the file cannot be read the labels are missing,
    // and the caller sees 0 pages instead of an exception.
    const std::string out = RunCommand("pdfinfo '" + pdf.string() + "' 2>&1");
    return {static_cast<int>(NumberAfter(out, "Pages:")), NumberAfter(out, "Page size:"),
            NumberAfter(out, "Page size:", true)};
}

// Bare names of files and folders alike, without going into subfolders. Comparing the whole set
// with the expected one also reveals a temporary file that was left lying about.
std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The right() and bottom() of a QRect are the last column and row inside it, hence the <= in both
// loops. An empty area counts 0, and the area must lie within the image. A pixel is dark below
// grey 128, so light grey such as 200 does not count.
int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
}

class PageExportTest : public PageFixture {
protected:
    // A sheet with its head hidden and data blocks of 1-column cells: `cells` cells in all,
    // one cell a row, so 40 cells take two paper pages.
    PageData& Sheet(int cells) {
        // The head is laid out again after it is hidden, before the block is added. The column
        // count is changed only once the block is on the sheet, so the block needs a layout of its
        // own afterwards; without it the cells would not stand one to a row.
        PageData& p = MakePage();
        p.GetAllSet().SetTitleShown(0);
        p.GetAllSet().RelayoutTitle();
        CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(cells));
        block->GetDataRes_OS()->SetColsPerLine(1);
        p.GetAllSet().RelayoutBlock(1, block);
        return p;
    }
    // UTF-8 with the extension, for shell commands and file checks; Base gives the same place as a
    // wide string without extension, since the exporters append ".pdf", ".txt" or "_答案"
    // themselves.
    std::string Path(const std::wstring& name) const {
        return WideToUtf8((dir.path().wstring() + L"/" + name));
    }
    std::wstring Base(const std::wstring& name = L"sheet") const {
        return dir.path().wstring() + L"/" + name;
    }

    TempDir dir{"varnel_export_"};
    // As created, the options ask for the answer file as well; tests that want only the questions
    // set m_DaanSave to 0.
    ExportSetData options;
};

TEST_F(PageExportTest, PaperPagesAreWhiteSlicesOfTheSheetAndTheModesComeBack) {
    PageData& p = Sheet(40);
    ASSERT_EQ(p.GetPageCount(), 2);
    CellDataOneSet* block = p.GetAllSet().GetDataBlocks()[0];
    block->GotoCell_OS(block->GetCell_OS(0), 1);  // drawn highlighted on screen only
    block->ShowTimu_OS(0);                        // this block shows its answers
    // The switches are set to the opposite of what the scope uses, so that a value the scope
    // forgot to put back would show up after it.
    p.SetDoubleBuffer(1);

    std::vector<QImage> pages;
    {
        // The scope changes the modes when it is created and puts them back at the closing brace,
        // so pages must be drawn inside the braces and the restored values checked after them.
        OutputScope scope(p);
        scope.SetShowTimu(1);
        EXPECT_EQ(p.GetOutputMode(), 1);
        EXPECT_EQ(p.GetDoubleBuffer(), 0);
        EXPECT_EQ(block->GetShowTimu_OS(), 1);
        // Pages are numbered from 1. Passing the page's own DPI gives an unscaled picture of 794 x
        // 1123, which can be compared with the strip below pixel by pixel.
        for (int j = 1; j <= 2; ++j)
            pages.push_back(PaperPageImage(p, j, p.GetDpiX()));
    }
    EXPECT_EQ(p.GetOutputMode(), 0);
    EXPECT_EQ(p.GetDoubleBuffer(), 1);
    EXPECT_EQ(block->GetShowTimu_OS(), 0) << "the block's own switch is back";

    for (const QImage& page : pages) {
        ASSERT_EQ(page.size(), QSize(794, 1123));
        // A QImage keeps its resolution in dots per metre: 96 / 0.0254 = 3779.5, stored as 3780.
        EXPECT_EQ(page.dotsPerMeterX(), qRound(96 / 0.0254));
        std::set<QRgb> colours;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                colours.insert(page.pixel(x, y));
        }
        EXPECT_FALSE(colours.count(0xFF0078D7)) << "no highlight in output";
        // The blanks stay white: the top blank and the bottom blank of every page.
        EXPECT_EQ(DarkPixels(page, QRect(0, 0, 794, p.GetTopBlank())), 0);
        // The bottom blank begins at row 1123 - 57 = 1066, directly below the 990 printable rows
        // that follow the top blank of 76.
        EXPECT_EQ(DarkPixels(page, QRect(0, 1123 - p.GetBottomBlank(), 794, p.GetBottomBlank())),
                  0);
        EXPECT_GT(DarkPixels(page, QRect(p.GetLeftBlank(), p.GetTopBlank(), 200, 400)), 50)
            << "the cells show";
    }
    // Page 2 holds what follows page 1: rendered as one strip, the rows meet.
    QImage strip(794, p.GetSheetHeight(), QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        // The strip is drawn in the same mode as the pages and with the same question switch; any
        // difference there would break the exact comparison.
        OutputScope scope(p);
        scope.SetShowTimu(1);
        CDC dc(&strip);
        p.DrawPage(&dc, nullptr, {0, 0, 794, strip.height()});
    }
    const int h = p.GetPrintableHeight(), top = p.GetTopBlank();
    EXPECT_EQ(pages[0].copy(0, 0, 794, top + h), strip.copy(0, 0, 794, top + h));
    // Row 76 of page 2 continues at strip row 76 + 990 = 1066. From there both have 1123 - 76 =
    // 1047 rows left, as the strip is 76 + 2 x 990 + 57 = 2113 high. An off-by-one in the slicing
    // would repeat or drop a row here.
    EXPECT_EQ(pages[1].copy(0, top, 794, 1123 - top), strip.copy(0, top + h, 794, 1123 - top));
}

// The box around the dark pixels of a picture.
QRect DarkBox(const QImage& image) {
    // The box starts as a null QRect, and uniting that with a pixel gives just the pixel. Without
    // dark pixels the result stays empty, so callers test isEmpty before they rely on the edges.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Pictures for paper are drawn at 300 DPI: the page's layout, scaled; the PDF shows them over
// whole A4 pages, and the print preview's pages are as fine.
TEST_F(PageExportTest, PaperPicturesAre300DpiScalesOfThePageLayout) {
    PageData& p = Sheet(40);
    ASSERT_EQ(p.GetDpiX(), 96);
    // The factor is 3.125: 794 becomes 2481.25 and 1123 becomes 3509.375, cut to the 2481 x 3509
    // expected below.
    const double scale = 300.0 / 96;
    QRect firstPage;
    for (int j = 1; j <= 2; ++j) {
        QImage coarse, fine;
        {
            OutputScope scope(p);
            scope.SetShowTimu(1);
            coarse = PaperPageImage(p, j, 96);
            // Without a DPI argument the picture is made for paper at 300 DPI. Both pictures come
            // from the same scope, so only the scale can differ.
            fine = PaperPageImage(p, j);
        }
        ASSERT_EQ(fine.size(), QSize(2481, 3509)) << "794 x 1123 at 300 / 96";
        EXPECT_EQ(fine.dotsPerMeterX(), qRound(300 / 0.0254));
        EXPECT_EQ(fine.dotsPerMeterY(), qRound(300 / 0.0254));
        const QRect a = DarkBox(coarse), b = DarkBox(fine);
        ASSERT_FALSE(a.isEmpty());
        // Page 1's box is kept for the print preview at the end of the test.
        if (j == 1)
            firstPage = a;
        EXPECT_NEAR(b.left() / scale, a.left(), 2) << "page " << j;
        EXPECT_NEAR(b.top() / scale, a.top(), 2) << "page " << j;
        // right() is the last dark column, so the edge that scales is right() + 1. With a coarse
        // edge of 100 the fine edge is 312.5. The tolerance of 2 page pixels, about 6 fine ones,
        // leaves room for letters that come out slightly different at another size.
        EXPECT_NEAR((b.right() + 1) / scale, a.right() + 1, 2) << "page " << j;
        EXPECT_NEAR((b.bottom() + 1) / scale, a.bottom() + 1, 2) << "page " << j;
    }

    options.m_DaanSave = 0;
    ASSERT_TRUE(ExportPdf(p, options, Base()).ok);
    const PdfInfo info = InfoOf(Path(L"sheet.pdf"));
    EXPECT_EQ(info.pages, 2);
    EXPECT_NEAR(info.width, 210 / 25.4 * 72, 0.01) << "A4";
    EXPECT_NEAR(info.height, 297 / 25.4 * 72, 0.01);
    // pdfimages: page num type width height color comp bpc enc interp object ID x-ppi y-ppi
    const std::string images = RunCommand("pdfimages -list '" + Path(L"sheet.pdf") + "'");
    std::istringstream rows(images);
    std::string line;
    int found = 0;
    while (std::getline(rows, line)) {
        std::istringstream row(line);
        int page = 0, num = 0, width = 0, height = 0, object = 0, id = 0, ppiX = 0, ppiY = 0;
        std::string type, color, comp, bpc, enc, interp;
        // The header and the dashed line of the table do not start with a number, so reading them
        // fails and they are skipped. The count of rows found is checked after the loop, because
        // an empty list would otherwise pass without a single comparison.
        if (!(row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >>
              interp >> object >> id >> ppiX >> ppiY))
            continue;
        ++found;
        EXPECT_EQ(width, 2481);
        EXPECT_EQ(height, 3509);
        // 2481 pixels over 595.28 points, or 8.27 inches, make 300 per inch. A picture drawn
        // smaller than the page would show a higher value.
        EXPECT_NEAR(ppiX, 300, 1) << "the picture fills the page";
        EXPECT_NEAR(ppiY, 300, 1);
    }
    EXPECT_EQ(found, 2) << images;

    BmpDcArray questions, answers;
    // A single pixel is enough for the window, which is there to give the preview a screen
    // resolution of 96 DPI.
    QImage window(1, 1, QImage::Format_RGB32);
    window.setDotsPerMeterX(qRound(96 / 0.0254));
    window.setDotsPerMeterY(qRound(96 / 0.0254));
    MakePreviewPages(p, &window, questions, answers);
    ASSERT_EQ(questions.Size(), 2u);
    ASSERT_EQ(answers.Size(), 2u);
    for (BmpDcArray* pages : {&questions, &answers}) {
        for (size_t i = 0; i < 2; ++i) {
            // The rectangle stays in page pixels while the image behind it has the 300 DPI size,
            // so the preview can be placed like a page and still be shown enlarged without losing
            // detail.
            EXPECT_EQ(pages->At(i)->GetRect(), (CRect{0, 0, 794, 1123}));
            EXPECT_EQ(pages->At(i)->GetImage()->size(), QSize(2481, 3509));
        }
    }
    const QRect preview = DarkBox(*questions.At(0)->GetImage());
    EXPECT_NEAR(preview.left() / scale, firstPage.left(), 2);
    EXPECT_NEAR(preview.top() / scale, firstPage.top(), 2);
    EXPECT_NEAR((preview.bottom() + 1) / scale, firstPage.bottom() + 1, 2);
}

TEST_F(PageExportTest, TextExportWritesTheSheetsTextAndAnswersAsUtf8) {
    PageData& p = MakePage();
    CellDataOneSet source = Block(3);
    // The block's title has a question text and an answer text; they become the first line of the
    // question file and of the answer file.
    source.GetTitleData_OS()->SetText(L"加法", L"加法答案");
    p.GetAllSet().SetTitleShown(0);
    p.GetAllSet().RelayoutTitle();
    p.GetAllSet().AddNewBlock(source);
    // The name is copied into a string because a later setlocale call may overwrite the buffer
    // behind the returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);

    const ExportResult result = ExportText(p, options, Base());
    ASSERT_TRUE(result.ok) << WideToUtf8(result.error);
    EXPECT_EQ(result.files, (std::vector<std::wstring>{Base() + L".txt", Base() + L"_答案.txt"}));
    // The bytes are compared exactly: each cell is followed by spaces up to 5 characters, "q1"
    // plus three, a blank line closes the block, and there is no byte order mark in front.
    EXPECT_EQ(ReadWholeFile(Path(L"sheet.txt")), "加法\nq1   q2   q3   \n\n");
    EXPECT_EQ(ReadWholeFile(Path(L"sheet_答案.txt")), "加法答案\na1   a2   a3   \n\n");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before) << "the locale is not touched";

    // Without the answer flag no answer file.
    fs::remove(Path(L"sheet_答案.txt"));
    options.m_DaanSave = 0;
    ASSERT_TRUE(ExportText(p, options, Base(L"only")).ok);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"only.txt", "sheet.txt"}));
}

TEST_F(PageExportTest, OnePageSheetMakesOneA4PdfPageThatShowsTheCells) {
    PageData& p = Sheet(12);
    ASSERT_EQ(p.GetPageCount(), 1);
    options.m_DaanSave = 0;
    const ExportResult result = ExportPdf(p, options, Base());
    ASSERT_TRUE(result.ok) << WideToUtf8(result.error);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"sheet.pdf"})
        << "no pictures, no temporary files";
    const PdfInfo info = InfoOf(Path(L"sheet.pdf"));
    EXPECT_EQ(info.pages, 1);
    // A4 is 595.3 x 841.9 points; the paper is 794 x 1123 pixels at 96 DPI.
    EXPECT_NEAR(info.width, 595.3, 0.5);
    EXPECT_NEAR(info.height, 841.9, 0.5);
    // Black cells on white: the picture is written grey.
    const std::string images = RunCommand("pdfimages -list '" + Path(L"sheet.pdf") + "'");
    // The colour column of the list must say gray: a sheet with only black text is stored with one
    // byte a pixel instead of three.
    EXPECT_NE(images.find("  gray "), std::string::npos) << images;

    // The page as poppler draws it, kept in the build folder to be looked at.
    const std::string picture = VARNEL_BIN_DIR "/../export_page";
    // With -singlefile poppler writes exactly export_page.png, without a page number in the name.
    // At 96 DPI the A4 page comes out as 794 x 1123, so positions on the sheet can be used in this
    // picture unchanged.
    RunCommand("pdftoppm -png -r 96 -f 1 -l 1 -singlefile '" + Path(L"sheet.pdf") + "' '" +
               picture + "'");
    QImage shown(QString::fromStdString(picture + ".png"));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(794, 1123));
    const CRect cells = RectOf(p.GetAllSet().GetDataBlocks()[0]);
    // The block's place on the plane is moved by the blanks to its place on the paper.
    const QRect area(cells.left + p.GetLeftBlank(), cells.top + p.GetTopBlank(), cells.Width(),
                     cells.Height());
    EXPECT_GT(DarkPixels(shown, area), 100) << "the cells show";
    EXPECT_EQ(DarkPixels(shown, QRect(0, area.bottom() + 20, 794, 1123 - area.bottom() - 20)), 0)
        << "white below them";
}

TEST_F(PageExportTest, TwoPageSheetWithAnswersGivesTwoFilesOfTwoPages) {
    PageData& p = Sheet(40);
    ASSERT_EQ(p.GetPageCount(), 2);
    const ExportResult result = ExportPdf(p, options, Base());
    ASSERT_TRUE(result.ok) << WideToUtf8(result.error);
    // The question file comes first in the list and the answer file second.
    EXPECT_EQ(result.files, (std::vector<std::wstring>{Base() + L".pdf", Base() + L"_答案.pdf"}));
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"sheet.pdf", "sheet_答案.pdf"}));
    EXPECT_EQ(InfoOf(Path(L"sheet.pdf")).pages, 2);
    EXPECT_EQ(InfoOf(Path(L"sheet_答案.pdf")).pages, 2);
    // Questions and answers differ; pdftotext finds no text (the pages are pictures).
    EXPECT_NE(ReadWholeFile(Path(L"sheet.pdf")), ReadWholeFile(Path(L"sheet_答案.pdf")));
}

TEST_F(PageExportTest, FailedWritesAreReportedAndLeaveNothingBehind) {
    PageData& p = Sheet(12);
    // Tests run as root: a folder that is really a regular file stops every write.
    WriteWholeFile(dir.path() / "file", "x");
    struct Case {
        std::wstring base;
        bool pdf;
    } cases[] = {
        {Base(L"file/sheet"), true}, {Base(L"file/sheet"), false}, {Base(L"missing/sheet"), true}};
    // A regular file used as a folder and a folder that does not exist both have to end in the
    // same way: not ok, no files listed, and a message containing the path that was asked for.
    for (const Case& c : cases) {
        const ExportResult result =
            c.pdf ? ExportPdf(p, options, c.base) : ExportText(p, options, c.base);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.files.empty());
        EXPECT_NE(result.error.find(L"导出失败"), std::wstring::npos);
        EXPECT_NE(result.error.find(c.base), std::wstring::npos) << "names the file";
    }
    // The answer file cannot replace a folder: the export leaves no question file either.
    fs::create_directory(dir.path() / "sheet_答案.pdf");
    // The question file is already in its final place when the answer file fails, so the failure
    // has to undo a step that had succeeded. The folder that was in the way must remain.
    const ExportResult result = ExportPdf(p, options, Base());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(L"sheet_答案.pdf"), std::wstring::npos);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"file", "sheet_答案.pdf"}))
        << "the question file that was moved into place goes again";
    EXPECT_TRUE(fs::is_empty(dir.path() / "sheet_答案.pdf"));
}

TEST_F(PageExportTest, TheWholeExportAsksForTheFileAndTellsTheOutcome) {
    PageData& p = Sheet(12);
    plat::MessageBoxRecorder boxes;
    plat::FileShowerRecorder shown;
    std::wstring chosen;  // what the stand-in user types
    std::wstring filter = L"pdf Files(*.pdf)";
    // The stub plays the user. It cancels while no name is chosen, and otherwise picks the filter
    // and the file. Both strings are captured by reference, so the steps below change them between
    // exports without a new stub. The preselected filter is checked before it is replaced.
    plat::ModalRunnerStub dialogs([&](QDialog& dialog) {
        auto* files = dynamic_cast<QFileDialog*>(&dialog);
        if (!files || chosen.empty())
            return int{plat::IDCANCEL};
        EXPECT_EQ(files->selectedNameFilter().toStdWString(), L"pdf Files(*.pdf)")
            << "the PDF filter is chosen first";
        EXPECT_EQ(files->nameFilters().size(), 2);
        files->selectNameFilter(QString::fromStdWString(filter));
        files->selectFile(QString::fromStdWString(chosen));
        return int{plat::IDOK};
    });

    ExportToFile(p, options, L"加法", nullptr);  // cancelled
    EXPECT_TRUE(boxes.Entries().empty());
    EXPECT_TRUE(Entries(dir.path()).empty());
    EXPECT_TRUE(shown.Shown().empty());

    // A name typed with the extension in capitals gets no second one.
    chosen = Base(L"Upper") + L".PDF";
    // The typed ".PDF" is taken off whatever its case and ".pdf" is appended, which gives
    // Upper.pdf and not Upper.PDF.pdf.
    ExportToFile(p, options, L"加法", nullptr);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Upper.pdf", "Upper_答案.pdf"}));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"导出成功！");
    // The questions' file is shown selected in its folder.
    EXPECT_EQ(shown.Shown(), std::vector<std::wstring>{Base(L"Upper") + L".pdf"});

    // From here on the chosen filter selects the text export; the base name no longer carries an
    // extension, so ".txt" comes from the filter.
    filter = L"txt Files(*.txt)";
    chosen = Base(L"plain");
    ExportToFile(p, options, L"加法", nullptr);
    EXPECT_TRUE(fs::exists(Path(L"plain.txt")));
    EXPECT_TRUE(fs::exists(Path(L"plain_答案.txt")));
    EXPECT_EQ(shown.Shown().back(), Base(L"plain") + L".txt");

    // Where nothing can show the file, the user is told where it is, after "导出成功！".
    shown.SetAnswer(false);
    chosen = Base(L"hidden");
    ExportToFile(p, options, L"加法", nullptr);
    // One box each for Upper and plain, then two for hidden: the success message and the one with
    // the path. The entries of this export are therefore 2 and 3.
    ASSERT_EQ(boxes.Entries().size(), 4u);
    EXPECT_EQ(boxes.Entries()[2].text, L"导出成功！");
    EXPECT_EQ(boxes.Entries()[3].text, std::wstring(kSavedToText) + L"\n" + Base(L"hidden.txt"));
    shown.SetAnswer(true);

    // A failed write says so, and never "导出成功！".
    WriteWholeFile(dir.path() / "file", "x");
    chosen = Base(L"file/sheet");
    ExportToFile(p, options, L"加法", nullptr);
    ASSERT_EQ(boxes.Entries().size(), 5u);
    EXPECT_NE(boxes.Entries()[4].text.find(L"导出失败"), std::wstring::npos);
    // The type combines several flags, so only the icon bits are compared.
    EXPECT_EQ(boxes.Entries()[4].type & plat::MB_ICONERROR, plat::MB_ICONERROR);
    // The three entries are Upper, plain and hidden; the request for hidden was recorded even
    // though the answer was false.
    EXPECT_EQ(shown.Shown().size(), 3u) << "a failed export shows nothing";
}

TEST(PageExportNames, DefaultNameFiltersAndExtensions) {
    // The default name contains local time, so the zone is fixed; tzset makes the C library read
    // the variable again. The slash in the title turns into an underscore, as it would otherwise
    // name a folder.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(DefaultExportName(L"a/b", 1700000000), L"a_b_20231114_221320");
    EXPECT_EQ(FilterExtension(L"txt Files(*.txt)"), L".txt");
    // The extension is taken from inside the brackets, so what follows the bar does not matter. A
    // filter without brackets gives an empty string.
    EXPECT_EQ(FilterExtension(L"pdf Files(*.pdf) |*.pdf|"), L".pdf");
    EXPECT_EQ(FilterExtension(L"none"), L"");
    // Only the given extension is removed, whatever its case: ".PDF" goes, ".txt" stays, and a
    // path that is nothing but the extension becomes empty.
    struct Case {
        const wchar_t* path;
        const wchar_t* stripped;
    } cases[] = {{L"/t/a.pdf", L"/t/a"},
                 {L"/t/a.PDF", L"/t/a"},
                 {L"/t/a.txt", L"/t/a.txt"},
                 {L"/t/a", L"/t/a"},
                 {L".pdf", L""}};
    for (const Case& c : cases)
        EXPECT_EQ(StripExtension(c.path, L".pdf"), c.stripped) << WideToUtf8(c.path);
}

TEST(PageExportPdf, PagesHaveTheirRealSizeAndBadPicturesFail) {
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const PdfPage page = MakePdfPage(picture);
    // 300 pixels at 300 DPI are one inch, or 72 points, and 150 pixels are 36. The resolution is
    // stored as 11811 whole dots per metre, so the result is off by a tiny fraction.
    EXPECT_NEAR(page.width, 72.0, 0.01) << "one inch";
    EXPECT_NEAR(page.height, 36.0, 0.01);
    std::string pdf;
    std::wstring error;
    ASSERT_TRUE(MakePdf({page}, pdf, error));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");

    PdfPage tooWide = page;
    tooWide.width = 20000;  // beyond what a PDF page may be
    // The first page is good and the second is not, and pdf still holds the bytes of the
    // successful call. A failure must empty it, so that a caller cannot write out half a document
    // or an old one.
    EXPECT_FALSE(MakePdf({page, tooWide}, pdf, error));
    EXPECT_TRUE(pdf.empty());
    EXPECT_NE(error.find(L"ERROR: error_no="), std::wstring::npos);
    EXPECT_NE(error.find(L"error: cannot create PdfDoc object"), std::wstring::npos);
    // A document without pages counts as a failure as well.
    EXPECT_FALSE(MakePdf({}, pdf, error));
}

// A page picture goes into the PDF sample for sample: poppler's pdfimages takes the image out
// of the file unchanged, grey (one byte a pixel) when the picture has no colour, else RGB.
TEST(PageExportPdf, PicturesKeepEveryPixelGreyWithoutColour) {
    TempDir dir("varnel_pdf_image_");
    struct Case {
        const char* name;
        QColor spot;  // one pixel of this colour among grey strokes
        bool grey;
        const char* kind;  // what pdfimages -list calls the colour space
    } cases[] = {{"grey", QColor(90, 90, 90), true, "gray"},
                 {"red", QColor(255, 0, 0), false, "rgb"},
                 {"near grey", QColor(200, 200, 201), false, "rgb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A grey row is 301 bytes, but QImage aligns rows to 4 bytes and so takes 304. If the
        // padding were copied along, every row would shift by 3 and the comparison would fail.
        QImage picture(301, 157, QImage::Format_RGB32);  // odd sizes: no row padding hides
        picture.fill(Qt::white);
        // The stroke runs diagonally and starts again at the top after 157 columns. Its grey is x
        // % 256, so the 301 columns go through all levels from 0 to 255.
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, x % picture.height(), qRgb(x % 256, x % 256, x % 256));
        // The diagonal crosses column 150 at row 150, so the spot at row 80 stands alone. In the
        // "near grey" case it differs from grey by 1 in blue, which is already enough to need RGB.
        picture.setPixelColor(150, 80, c.spot);
        const PdfPage page = MakePdfPage(picture);
        EXPECT_EQ(page.grey, c.grey);
        EXPECT_EQ(page.pixelWidth, 301);
        EXPECT_EQ(page.pixelHeight, 157);
        std::string pdf;
        std::wstring error;
        ASSERT_TRUE(MakePdf({page}, pdf, error)) << WideToUtf8(error);
        const fs::path file = dir.path() / (std::string(c.name) + ".pdf");
        WriteWholeFile(file, pdf);

        const std::string list = RunCommand("pdfimages -list '" + file.string() + "'");
        // Width, height and colour space are matched as one piece of text, so they have to come
        // from the same row of the list.
        EXPECT_NE(list.find(std::string(" 301   157  ") + c.kind), std::string::npos) << list;
        const fs::path prefix = dir.path() / c.name;
        RunCommand("pdfimages -png '" + file.string() + "' '" + prefix.string() + "'");
        // pdfimages numbers what it extracts from 000, and the file has just one picture.
        QImage taken(QString::fromStdString(prefix.string() + "-000.png"));
        ASSERT_EQ(taken.size(), picture.size());
        int different = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                different += taken.pixel(x, y) != picture.pixel(x, y);
        }
        EXPECT_EQ(different, 0);
    }
}

// Records, for every cell it draws, the page current meanwhile and that page's output mode
// and double buffering (-1 without a page).
class WitnessTemplete final : public CellBaseTemplete {
public:
    struct Seen {
        iCellPage* page;
        int outputMode;
        int doubleBuffer;
    };
    // The name set here is the one the cells ask for with SetCellTmpltName; the two have to match
    // for this class to do the drawing.
    explicit WitnessTemplete(PageData& page) : page_(page) { m_TempleteName = L"Witness"; }
    // A fixed size for question and answer, without using the device context, so the layout of the
    // sample does not depend on any font.
    void CalculateCellRect(CDC*, CellBaseData*, CSize& q, CSize& a) override { q = a = {94, 14}; }
    void DrawCell(CDC*, CRect*, CellBaseData*) override {
        // Asked anew for each cell, because the current page exists only while a block is being
        // drawn and is null when it is drawn without one.
        iCellPage* current = CurrentCellPage();
        seen.push_back({current, current ? current->OutputMode() : -1,
                        current ? page_.GetDoubleBuffer() : -1});
    }

    PageData& page_;
    std::vector<Seen> seen;
};

TEST_F(PageExportTest, ASampleBlockDrawsForOutputOnlyOnTheGivenPage) {
    PageData& p = MakePage();
    WitnessTemplete witness(p);
    Add2TempleteMap(&witness);
    CellDataOneSet sample;  // a block outside the sheet, as the page control's sample is
    for (int i = 0; i < 3; ++i) {
        CellBaseData cell;
        cell.SetText(L"q", L"a");
        cell.SetCellTmpltName(L"Witness");
        sample.PushData_OS(cell);
    }
    // This block is not added to a sheet, so the test takes the layout steps itself, and in this
    // order: the cell sizes must be known before the cells are laid out in 680 pixels, and the
    // total size exists only after that.
    sample.ReCalcIndex_OS();
    sample.CalculateCellMaxSize_OS();
    sample.LayoutCellsToPlane_OS(680, true);
    const CSize size = sample.GetOneSetCSize_OS();
    sample.CalcMaxTopLeft_OS(size);
    // Switched on so that the 0 seen by the cells proves that drawing turned it off, and the 1
    // afterwards that it was put back.
    p.SetDoubleBuffer(1);

    struct Case {
        const char* name;
        std::function<void(CDC*, const CRect&)> draw;
        iCellPage* page;
    };
    for (const Case& c : std::vector<Case>{
             {"without a page",
              [&](CDC*dc, const CRect&r) { sample.DrawSample_OS(dc, r, nullptr); }, nullptr},
             {"on the page", [&](CDC*dc, const CRect&r) { sample.DrawSample_OS(dc, r, &p); }, &p},
             {"through DrawSampleImage",
              [&](CDC*dc, const CRect&r) { DrawSampleImage(&p, sample, dc, r); }, &p},
         }) {
        SCOPED_TRACE(c.name);
        witness.seen.clear();
        QImage window(1, 1, QImage::Format_RGB32);
        // The picture is exactly as large as the sample and starts out black, so the white pixel
        // checked below must have been painted by the drawing itself.
        BmpDc picture(&window, 0, 0, size.cx, size.cy);
        picture.GetImage()->fill(Qt::black);
        c.draw(picture.GetDC(), {0, 0, size.cx, size.cy});
        EXPECT_EQ(picture.GetImage()->pixel(0, 0), 0xFFFFFFFFu) << "white underneath";
        ASSERT_EQ(witness.seen.size(), 3u) << "every cell drawn";
        for (const WitnessTemplete::Seen& seen : witness.seen) {
            // Given a page, the cells see that page in output mode with double buffering off.
            // Without one they see no page at all, although p still exists, and p must not be
            // touched.
            EXPECT_EQ(seen.page, c.page);
            EXPECT_EQ(seen.outputMode, c.page ? 1 : -1);
            EXPECT_EQ(seen.doubleBuffer, c.page ? 0 : -1);
        }
        EXPECT_EQ(CurrentCellPage(), nullptr);
        EXPECT_EQ(p.GetOutputMode(), 0) << "the page's modes are back";
        EXPECT_EQ(p.GetDoubleBuffer(), 1);
    }
}

// The sample store needs the service's check digest.
class DigestTivolk final : public StubTivolk {
public:
    void CheckDigest(const unsigned char*, size_t, char* out33) override {
        // 32 characters and the closing zero fill the 33 bytes the caller has to provide.
        std::snprintf(out33, 33, "%s", std::string(32, 'D').c_str());
    }
};

TEST(PageSample, TheSamplePictureIsWhiteWithTheCellsOrTheNoSampleText) {
    DigestTivolk service;
    // The service, the template and the store are registered by address and are local to this
    // test, so they have to live as long as anything uses them.
    SetTivolkPtr(&service);
    FixedTemplete templete{L"Fixed"};
    Add2TempleteMap(&templete);
    db_sample store("SQLITE:/nonexistent/data.db");  // the row is not written; the cache holds it
    SetSampleStore(&store);
    // The key has to be 32 characters long; the end of the test shows that a short one is turned
    // away.
    const std::string key(32, 'k');
    {
        // The block is gone after these braces, so the picture made later can come only from what
        // SampleSave_OS stored under the key.
        CellDataOneSet block;
        for (int i = 0; i < 5; ++i) {
            CellBaseData cell;
            cell.SetText(L"q" + std::to_wstring(i), L"a" + std::to_wstring(i));
            cell.SetCellTmpltName(L"Fixed");
            block.PushData_OS(cell);
        }
        block.SampleSave_OS(key);
    }
    {
        CPageCtrl control;
        QImage window(1, 1, QImage::Format_RGB32);
        BmpDcArray pictures;
        // The 10 x 10 sizes are only a start: the checks for more than 50 and 20 pixels pass only
        // if the pictures were made again in the size of the sample.
        pictures.Add(new BmpDc(&window, 0, 0, 10, 10));
        pictures.Add(new BmpDc(&window, 0, 0, 10, 10));
        control.GetSampleImage(key, pictures);
        const QImage& question = *pictures.At(0)->GetImage();
        EXPECT_GT(question.width(), 50);
        EXPECT_GT(question.height(), 20);
        // The answer picture has the size of the question picture, although the texts differ.
        EXPECT_EQ(pictures.At(1)->GetImage()->size(), question.size());
        EXPECT_EQ(question.pixel(0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(question.pixel(question.width() - 1, question.height() - 1), 0xFFFFFFFFu);
        EXPECT_GT(DarkPixels(question, question.rect()), 20) << "the cells";
        EXPECT_EQ(control.GetPageData().GetOutputMode(), 0);

        // An unknown key: 400 x 200 with the light grey text.
        control.GetSampleImage(std::string(32, 'x'), pictures);
        // The picture is fetched again after the call, because the earlier reference belongs to
        // the sample image that has been replaced.
        const QImage& none = *pictures.At(0)->GetImage();
        ASSERT_EQ(none.size(), QSize(400, 200));
        int grey = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 400; ++x)
                grey += none.pixel(x, y) == qRgb(200, 200, 200);
        }
        // Only pixels of exactly this grey are counted, not the blended ones at the edges of the
        // letters, so the threshold is kept low.
        EXPECT_GT(grey, 20);
        EXPECT_EQ(none.pixel(0, 0), 0xFFFFFFFFu);

        // Nothing happens for a short key or another number of pictures.
        control.GetSampleImage("short", pictures);
        EXPECT_EQ(pictures.At(0)->GetImage()->size(), QSize(400, 200));
        pictures.Add(new BmpDc(&window, 0, 0, 10, 10));
        // The key is known this time, so only the third picture can be the reason that nothing
        // happens; the 400 x 200 picture of the unknown key is still in place.
        control.GetSampleImage(key, pictures);
        EXPECT_EQ(pictures.At(0)->GetImage()->size(), QSize(400, 200));
    }
    // The control has already gone with its braces. The global pointers are cleared before the
    // store and the service go out of scope, so that later tests do not reach destroyed objects.
    SetSampleStore(nullptr);
    SetTivolkPtr(nullptr);
}

}  // namespace
