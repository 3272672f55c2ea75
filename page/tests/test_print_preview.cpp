// The print preview, offscreen and never shown: the grid's columns, order and hit tests, the
// zoom limits and the buttons' states, toggling pages by clicks and by the select buttons,
// the print order with its labels, the painted marks, printing to a PDF printer that a test
// answers the print dialog with (pages counted with pdfinfo, labels read with pdftotext),
// the page control's Print, and the page control's own print interface.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "page/output/PagePrint.h"
#include "page/output/PageScroll.h"
#include "page/output/PrintFrm.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "page/widgets/PageCtrl.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "testsupport/FullDisk.h"
#include "testsupport/RunCommand.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

int PdfPages(const fs::path& pdf) {
    const std::string out = RunCommand("pdfinfo '" + pdf.string() + "' 2>&1");
    const size_t at = out.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 6);
}

// Answers every print dialog with a printer that writes a PDF file to the path.
class PdfPrinterStub {
public:
    explicit PdfPrinterStub(std::string path)
        : path_(std::move(path)), stub_([this](QDialog& dialog) {
              auto* print = dynamic_cast<QPrintDialog*>(&dialog);
              if (!print)
                  return int{plat::IDCANCEL};
              ++dialogs;
              if (cancel)
                  return int{plat::IDCANCEL};
              print->printer()->setOutputFormat(QPrinter::PdfFormat);
              print->printer()->setOutputFileName(QString::fromStdString(path_));
              return int{plat::IDOK};
          }) {}

    int dialogs = 0;
    bool cancel = false;

private:
    std::string path_;
    plat::ModalRunnerStub stub_;
};

class PrintPreviewTest : public PageFixture {
protected:
    // `count` question and answer pages of 794 x 1123, each page a plain colour so that
    // pictures tell them apart.
    void MakePages(int count) {
        for (int i = 0; i < count; ++i) {
            questions.Add(new BmpDc(&window, 0, 0, 794, 1123));
            answers.Add(new BmpDc(&window, 0, 0, 794, 1123));
            questions.At(i)->GetImage()->fill(QColor(250, 250, 200 - i));
            answers.At(i)->GetImage()->fill(QColor(200 - i, 250, 250));
        }
        frame = std::make_unique<CPrintFrm>(questions, answers);
    }
    void Trigger(int id) { frame->GetAction(id)->trigger(); }
    bool Enabled(int id) { return frame->GetAction(id)->isEnabled(); }
    bool Checked(int id) { return frame->GetAction(id)->isChecked(); }
    // A click at the middle of a position's thumbnail (no scrolling).
    void Click(int position) {
        const CRect r = frame->ThumbRect(position);
        const CPoint p{(r.left + r.right) / 2 - frame->GetScrollPos().x,
                       (r.top + r.bottom) / 2 - frame->GetScrollPos().y};
        frame->OnViewPress(p);
        frame->OnViewRelease(p);
    }

    QImage window{1, 1, QImage::Format_RGB32};
    BmpDcArray questions;
    BmpDcArray answers;
    std::unique_ptr<CPrintFrm> frame;
};

TEST_F(PrintPreviewTest, GridColumnsPositionsAndOrder) {
    MakePages(2);
    EXPECT_EQ(frame->GetZoom(), 4);
    EXPECT_EQ(frame->GetThumbSize(), (CSize{397, 561}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(questions.At(i)->GetPrintState(), CPrintFrm::kQuestionPrint);
        EXPECT_EQ(answers.At(i)->GetPrintState(), CPrintFrm::kAnswerPrint);
    }
    struct Case {
        int width, columns, rows;
    } cases[] = {{20 + 3 * (397 + 20), 3, 2},
                 {20 + 3 * (397 + 20) - 1, 2, 2},
                 {20 + 4 * (397 + 20), 4, 1},
                 {100, 1, 4}};
    for (const Case& c : cases) {
        frame->Layout(c.width, 800);
        EXPECT_EQ(frame->GetColumns(), c.columns) << c.width;
        EXPECT_EQ(frame->GetRows(), c.rows) << c.width;
        // TH = 4 x 1123 / 8 = 561.5: sums are made in floating point, then truncated.
        EXPECT_EQ(frame->GetContentSize(),
                  (CSize{20 + (20 + 397) * c.columns, static_cast<int>(20 + 581.5 * c.rows)}));
    }
    frame->Layout(20 + 3 * (397 + 20), 800);
    EXPECT_EQ(frame->ThumbRect(4), (CRect{20 + 417, 601, 20 + 417 + 397, 601 + 561}));
    // Questions first, then answers.
    std::vector<BmpDc*> order;
    for (int i = 0; i < frame->PositionCount(); ++i)
        order.push_back(frame->PageAtPosition(i));
    EXPECT_EQ(order, (std::vector<BmpDc*>{questions.At(0), questions.At(1), answers.At(0),
                                          answers.At(1)}));
    // Interleaved: a question page, then its answer page.
    Trigger(CPrintFrm::kInterleave);
    order.clear();
    for (int i = 0; i < frame->PositionCount(); ++i)
        order.push_back(frame->PageAtPosition(i));
    EXPECT_EQ(order, (std::vector<BmpDc*>{questions.At(0), answers.At(0), questions.At(1),
                                          answers.At(1)}));
    EXPECT_TRUE(frame->IsAnswerPosition(1));
    // Hit tests: inside a thumbnail, in a gap, beyond the last page.
    EXPECT_EQ(frame->PositionAt({20 + 417 + 5, 20 + 5}), 1);
    EXPECT_EQ(frame->PositionAt({20 + 400, 30}), -1) << "the gap";
    EXPECT_EQ(frame->PositionAt({20 + 417 + 5, 20 + 581 + 5}), -1) << "no fifth page";
}

TEST_F(PrintPreviewTest, ZoomLimitsScrollingAndButtonStates) {
    MakePages(2);
    frame->Layout(1000, 600);
    EXPECT_TRUE(Enabled(CPrintFrm::kZoomIn));
    EXPECT_TRUE(Enabled(CPrintFrm::kZoomReset));
    EXPECT_TRUE(Enabled(CPrintFrm::kZoomOut));
    for (int i = 0; i < 20; ++i)
        Trigger(CPrintFrm::kZoomIn);
    EXPECT_EQ(frame->GetZoom(), 16);
    EXPECT_FALSE(Enabled(CPrintFrm::kZoomIn));
    Trigger(CPrintFrm::kZoomReset);
    EXPECT_EQ(frame->GetZoom(), 8);
    EXPECT_FALSE(Enabled(CPrintFrm::kZoomReset));
    EXPECT_EQ(frame->GetThumbSize(), (CSize{794, 1123})) << "the page's own size";
    for (int i = 0; i < 20; ++i)
        frame->OnWheel(-120, true);
    EXPECT_EQ(frame->GetZoom(), 1);
    EXPECT_FALSE(Enabled(CPrintFrm::kZoomOut));
    frame->OnWheel(120, true);
    EXPECT_EQ(frame->GetZoom(), 2);

    // Scrolling is clamped to the content; the wheel without Ctrl moves up by the delta.
    Trigger(CPrintFrm::kZoomReset);
    const CPoint max = frame->GetScrollMax();
    EXPECT_GT(max.y, 0);
    frame->OnWheel(-120, false);
    EXPECT_EQ(frame->GetScrollPos().y, 120);
    frame->OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(frame->GetScrollPos().y, max.y);
    frame->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(frame->GetScrollPos().y, max.y);
    frame->OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(frame->GetScrollPos().y, max.y - 16);
    frame->OnHScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(frame->GetScrollPos().x, std::min(32, max.x));
    frame->OnWheel(100000, false);
    EXPECT_EQ(frame->GetScrollPos().y, 0);
}

TEST_F(PrintPreviewTest, ClicksAndSelectButtonsChooseThePages) {
    MakePages(2);
    frame->Layout(20 + 4 * (397 + 20), 800);
    Click(1);
    EXPECT_EQ(questions.At(1)->GetPrintState(), CPrintFrm::kQuestionSkip) << "only that page";
    EXPECT_EQ(questions.At(0)->GetPrintState(), CPrintFrm::kQuestionPrint);
    Click(2);
    EXPECT_EQ(answers.At(0)->GetPrintState(), CPrintFrm::kAnswerSkip);
    Click(2);
    EXPECT_EQ(answers.At(0)->GetPrintState(), CPrintFrm::kAnswerPrint);

    // A drag moves the content and toggles nothing.
    frame->OnViewPress({50, 50});
    frame->OnViewDrag({40, 50});
    frame->OnViewDrag({50, 50});
    frame->OnViewRelease({50, 50});
    EXPECT_EQ(questions.At(0)->GetPrintState(), CPrintFrm::kQuestionPrint);

    // The question button follows the pages; unchecking it skips them all and turns the
    // interleaving off (and out of reach).
    Trigger(CPrintFrm::kInterleave);
    EXPECT_TRUE(frame->IsInterleaved());
    Click(0);  // interleaved: position 0 is question 1, so no question is printed now
    EXPECT_FALSE(Checked(CPrintFrm::kQuestions));
    EXPECT_FALSE(Checked(CPrintFrm::kInterleave));
    EXPECT_FALSE(Enabled(CPrintFrm::kInterleave));
    EXPECT_EQ(frame->PageAtPosition(1), questions.At(1)) << "laid out plainly again";
    Trigger(CPrintFrm::kQuestions);
    EXPECT_TRUE(Checked(CPrintFrm::kQuestions));
    EXPECT_EQ(questions.At(0)->GetPrintState(), CPrintFrm::kQuestionPrint);
    EXPECT_EQ(questions.At(1)->GetPrintState(), CPrintFrm::kQuestionPrint);
    EXPECT_TRUE(Enabled(CPrintFrm::kInterleave));
    Trigger(CPrintFrm::kQuestions);
    EXPECT_EQ(questions.At(0)->GetPrintState(), CPrintFrm::kQuestionSkip);
    EXPECT_EQ(questions.At(1)->GetPrintState(), CPrintFrm::kQuestionSkip);
    Trigger(CPrintFrm::kAnswers);
    EXPECT_EQ(answers.At(1)->GetPrintState(), CPrintFrm::kAnswerSkip);
    EXPECT_TRUE(Enabled(CPrintFrm::kAnswers));
}

TEST_F(PrintPreviewTest, PrintOrderAndLabels) {
    MakePages(2);
    const auto order = [this] {
        std::vector<std::pair<BmpDc*, std::wstring>> items;
        for (const CPrintFrm::PrintItem& item : frame->PagesToPrint())
            items.emplace_back(item.page, item.label);
        return items;
    };
    using Items = std::vector<std::pair<BmpDc*, std::wstring>>;
    EXPECT_EQ(order(), (Items{{questions.At(0), L"第 1 页"},
                              {questions.At(1), L"第 2 页"},
                              {answers.At(0), L"(答案)第 1 页"},
                              {answers.At(1), L"(答案)第 2 页"}}));
    Trigger(CPrintFrm::kInterleave);
    EXPECT_EQ(order(), (Items{{questions.At(0), L"第 1 页"},
                              {answers.At(0), L"(答案)第 1 页"},
                              {questions.At(1), L"第 2 页"},
                              {answers.At(1), L"(答案)第 2 页"}}));
    // Labels count the printed pages only.
    questions.At(0)->SetPrintState(CPrintFrm::kQuestionSkip);
    EXPECT_EQ(order(), (Items{{answers.At(0), L"(答案)第 1 页"},
                              {questions.At(1), L"第 1 页"},
                              {answers.At(1), L"(答案)第 2 页"}}));
}

TEST_F(PrintPreviewTest, PaintingFramesPagesToPrintAndHatchesTheOthers) {
    MakePages(1);
    frame->Layout(20 + 2 * (397 + 20), 800);
    Click(1);  // the answer page is not printed
    QImage view(1000, 800, QImage::Format_RGB32);
    QPainter painter(&view);
    frame->PaintGrid(painter, view.width(), view.height());
    painter.end();
    const CRect q = frame->ThumbRect(0), a = frame->ThumbRect(1);
    EXPECT_EQ(view.pixel(5, 5), qRgb(120, 120, 120)) << "the background";
    EXPECT_EQ(view.pixel(q.left - 3, q.top + 50), qRgb(0, 0, 255)) << "a question to print";
    EXPECT_EQ(view.pixel(q.left + 50, q.top + 50), qRgb(250, 250, 200)) << "the page itself";
    EXPECT_EQ(view.pixel(a.left - 3, a.top + 50), qRgb(120, 120, 120)) << "no frame";
    // Lines 2 pixels high every 4 pixels from 2 below the top.
    for (int y : {2, 3, 6, 7})
        EXPECT_EQ(view.pixel(a.left + 50, a.top + y), qRgb(0, 0, 0)) << "hatched at " << y;
    for (int y : {0, 1, 4, 5})
        EXPECT_EQ(view.pixel(a.left + 50, a.top + y), qRgb(200, 250, 250)) << "page at " << y;
    EXPECT_NE(view.pixel(a.left + 1, a.top + 2), qRgb(0, 0, 0)) << "2 pixels in from the edge";
}

TEST_F(PrintPreviewTest, PrintsTheChosenPagesToThePrinterWithLabelsOnThePaperOnly) {
    MakePages(2);
    TempDir dir("varnel_print_");
    const std::string pdf = (dir.path() / "printed.pdf").string();
    PdfPrinterStub printer(pdf);
    plat::MessageBoxRecorder boxes;

    // Nothing chosen: a message and no print dialog.
    Trigger(CPrintFrm::kQuestions);
    Trigger(CPrintFrm::kAnswers);
    Trigger(CPrintFrm::kPrint);
    EXPECT_EQ(printer.dialogs, 0);
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"请先选择要打印的页面！ (单击 选择需要打印的页面)");

    // Three of the four pages, interleaved, with labels.
    Trigger(CPrintFrm::kQuestions);
    Trigger(CPrintFrm::kAnswers);
    answers.At(1)->SetPrintState(CPrintFrm::kAnswerSkip);
    Trigger(CPrintFrm::kInterleave);
    Trigger(CPrintFrm::kLabels);
    const QImage before = questions.At(0)->GetImage()->copy();
    frame->show();  // a successful print closes the dialog
    Trigger(CPrintFrm::kPrint);
    EXPECT_EQ(printer.dialogs, 1);
    ASSERT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(boxes.Entries()[1].text, L"打印成功!");
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(PdfPages(pdf), 3);
    // pdftotext joins the Chinese characters and the digits of a label.
    std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    const std::vector<std::string> labels = {"第1页", "(答案)第1页", "第2页"};
    size_t at = 0;
    for (const std::string& label : labels) {
        at = text.find(label, at);
        EXPECT_NE(at, std::string::npos) << label << " in order in:\n" << text;
    }
    EXPECT_EQ(*questions.At(0)->GetImage(), before) << "no label in the preview's bitmap";
    // The first page as poppler draws it (kept in the build folder to be looked at): the
    // plain page over the printable paper, the label dark in its bottom-right corner only.
    const std::string picture = VARNEL_BIN_DIR "/../print_page";
    RunCommand("pdftoppm -png -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + picture + "'");
    const QImage printed(QString::fromStdString(picture + ".png"));
    ASSERT_FALSE(printed.isNull());
    const int w = printed.width(), h = printed.height();
    EXPECT_NEAR(w, 794, 2);
    int inCorner = 0, elsewhere = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (qGray(printed.pixel(x, y)) < 128)
                (x >= w - 200 && y >= h - 80 ? inCorner : elsewhere)++;
        }
    }
    EXPECT_GT(inCorner, 20);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(printed.pixel(w / 2, h / 2), qRgb(250, 250, 200));

    // Printing again prints the same; a cancelled dialog prints nothing.
    fs::remove(pdf);
    Trigger(CPrintFrm::kPrint);
    EXPECT_EQ(PdfPages(pdf), 3);
    std::string again = RunCommand("pdftotext -layout '" + pdf + "' -");
    again.erase(std::remove(again.begin(), again.end(), ' '), again.end());
    EXPECT_EQ(again, text);
    fs::remove(pdf);
    printer.cancel = true;
    Trigger(CPrintFrm::kPrint);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(boxes.Entries().size(), 3u);
}

// Without a printer the dialog still offers its last entry, printing into a PDF file: the
// stand-in user picks it, names the file and presses the dialog's print button.
TEST_F(PrintPreviewTest, ThePrintDialogOffersPrintingIntoAPdfFile) {
    MakePages(2);
    TempDir dir{"varnel_print_file_"};
    const std::string pdf = (dir.path() / "printed.pdf").string();
    plat::MessageBoxRecorder boxes;
    bool offered = false;
    plat::ModalRunnerStub dialogs([&](QDialog& dialog) {
        auto* print = dynamic_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int{plat::IDCANCEL};
        offered = print->testOption(QAbstractPrintDialog::PrintToFile);
        print->show();  // fills the list of printers
        auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = print->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !file || printers->count() == 0)
            return int{plat::IDCANCEL};
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(QString::fromStdString(pdf));
        print->accept();
        return print->result() == QDialog::Accepted ? int{plat::IDOK} : int{plat::IDCANCEL};
    });
    frame->show();
    Trigger(CPrintFrm::kPrint);
    EXPECT_TRUE(offered);
    EXPECT_EQ(PdfPages(pdf), 4);
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"打印成功!");
}

TEST_F(PrintPreviewTest, APrinterThatCannotStartTheDocumentAbortsAndKeepsTheDialog) {
    MakePages(1);
    PdfPrinterStub printer("/nonexistent-folder/printed.pdf");
    plat::MessageBoxRecorder boxes;
    frame->show();
    Trigger(CPrintFrm::kPrint);
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"打印终止！");
    EXPECT_TRUE(frame->isVisible()) << "a failed print leaves the dialog open";
    EXPECT_EQ(diagnostics.texts,
              std::vector<std::string>{
                  "[..\\PageCommon\\PrintFrm::CPrintFrm::Print_1910:862]-[bPrintingOK]"});
}

// A print into a file that cannot take every byte (here: no file may grow, as on a full disk)
// is told with the file's name, never as a success, and leaves the dialog open.
TEST_F(PrintPreviewTest, APrintIntoAFileThatWasNotWrittenWholeIsNoSuccess) {
    MakePages(1);
    TempDir dir("varnel_print_full_");
    const std::string pdf = (dir.path() / "printed.pdf").string();
    PdfPrinterStub printer(pdf);
    plat::MessageBoxRecorder boxes;
    Trigger(CPrintFrm::kQuestions);
    frame->show();
    {
        FullDisk full;
        Trigger(CPrintFrm::kPrint);
    }
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"打印终止！文件没有写完整：\n" + Utf8ToWide(pdf));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(diagnostics.texts,
              std::vector<std::string>{
                  "[..\\PageCommon\\PrintFrm::CPrintFrm::Print_1910:908]-[bPrintingOK]"});
}

class PageCtrlPrintTest : public PageFixture {};

TEST_F(PageCtrlPrintTest, PrintOpensThePreviewOverTheSheetsPagesAndReturnsTheText) {
    CPageCtrl control;
    CellDataOneSet generated = Block(6);
    control.AddNewSubjects(&generated, nullptr);
    int runs = 0;
    plat::ModalRunnerStub dialogs([&](QDialog& dialog) {
        auto* preview = dynamic_cast<CPrintFrm*>(&dialog);
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return int{plat::IDCANCEL};
        ++runs;
        // Unlike the other dialogs: resizable, maximised, with a maximise button.
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(preview->isSizeGripEnabled());
        EXPECT_TRUE(preview->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(preview->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(preview->PositionCount(), 2) << "one question and one answer page";
        const BmpDc* page = preview->PageAtPosition(0);
        EXPECT_EQ(page->GetRect(), (CRect{0, 0, 794, 1123}));
        EXPECT_EQ(page->GetImage()->size(), QSize(2481, 3509)) << "drawn at 300 DPI";
        EXPECT_NE(*page->GetImage(), *preview->PageAtPosition(1)->GetImage())
            << "questions and answers";
        return int{plat::IDCANCEL};
    });
    EXPECT_EQ(control.Print("unchanged"), "unchanged");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(control.GetPageData().GetOutputMode(), 0);
}

TEST(PagePrint, PaginatesByThePrintableAreaAndKeepsItsOptions) {
    PagePrint print;
    QImage a4(4961, 7016, QImage::Format_RGB32);  // A4 at 600 DPI
    a4.setDotsPerMeterX(qRound(600 / 0.0254));
    a4.setDotsPerMeterY(qRound(600 / 0.0254));
    CDC dc(&a4);
    ASSERT_EQ(dc.GetDeviceCaps(HORZSIZE), 210);
    // One page: (210 - 50) x 3.79 = 606 by (297 - 50) x 3.78 = 933 sheet pixels.
    EXPECT_EQ(print.PrintInit(&dc, {0, 0, 680, 2000}), 2 * 3);
    EXPECT_EQ(print.GetPages().at(0), (CRect{0, 0, 606, 933}));
    EXPECT_EQ(print.GetPages().at(1), (CRect{606, 0, 680, 933}));
    EXPECT_EQ(print.GetPages().at(5), (CRect{606, 1866, 680, 2000}));
    EXPECT_EQ(print.GetFactor(), 4961 / 450);
    EXPECT_EQ(print.GetPrintable().left, static_cast<int>(25.0 * 4961 / 210) / 11);

    EXPECT_EQ(print.PrintSetScale(0), 1);
    EXPECT_EQ(print.PrintSetScale(5001), 1);
    EXPECT_EQ(print.PrintSetScale(5000), 0);
    long value = -1;
    EXPECT_EQ(print.PrintGetOption(7, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(print.PrintSetOption(PagePrint::kLeftMargin, 10), 0);
    EXPECT_EQ(print.PrintSetOption(PagePrint::kFlag, 5), 0);
    EXPECT_EQ(print.PrintSetOption(99, 5), 0) << "ignored";
    EXPECT_EQ(print.PrintGetOption(PagePrint::kLeftMargin, &value), 0);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(print.PrintGetOption(PagePrint::kFlag, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(print.PrintInit(&dc, {0, 0, 680, 900}), 2) << "(210 - 35) x 3.79 = 663 wide pages";
    EXPECT_EQ(print.PrintInit(&dc, {0, 0, 660, 900}), 1);

    // A small device draws in its own pixels; margins wider than the paper give no page.
    QImage small(300, 400, QImage::Format_RGB32);
    CDC smallDc(&small);
    EXPECT_GT(print.PrintInit(&smallDc, {0, 0, 100, 100}), 0);
    EXPECT_EQ(print.GetFactor(), 1);
    print.PrintSetOption(PagePrint::kRightMargin, 1000);
    EXPECT_EQ(print.PrintInit(&dc, {0, 0, 680, 900}), 0);
    EXPECT_TRUE(print.GetPages().empty());
}

}  // namespace
