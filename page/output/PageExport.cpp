#include "page/output/PageExport.h"

#include <hpdf.h>
#include <unistd.h>

#include <QBuffer>
#include <QFileDialog>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <system_error>

#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/ExportSetData.h"
#include "platform/runtime/FileShower.h"
#include "platform/runtime/MessageBox.h"
#include "platform/ui/FileDialogs.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Pictures beyond this many pixels are refused (a page at kOutputDpi is far below).
constexpr double kMaxPicturePixels = double(int64_t{1} << 28);
const wchar_t kTextFilter[] = L"txt Files(*.txt)";
const wchar_t kPdfFilter[] = L"pdf Files(*.pdf)";
const wchar_t kNoPdfDoc[] = L"error: cannot create PdfDoc object \n";

// The rows of the sheet that paper page j shows, and where they go on the paper.
struct PageSlice {
    int sheetTop;
    int sheetBottom;
    int paperTop;
};

PageSlice SliceOf(const PageData& page, int number) {
    const int64_t h = page.GetPrintableHeight();
    const int64_t top = page.GetTopBlank();
    const int64_t count = page.GetPageCount();
    const int64_t end = count * h + top + page.GetBottomBlank();
    number = std::clamp<int>(number, 1, static_cast<int>(count));
    const int64_t from = number == 1 ? 0 : top + (number - 1) * h;
    const int64_t to = number == count ? end : top + number * h;
    const auto fit = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT32_MAX)); };
    return {fit(from), fit(to), number == 1 ? 0 : static_cast<int>(top)};
}

void SetDpi(QImage& image, int dpiX, int dpiY) {
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
}

std::wstring ErrorText(int error) {
    return Utf8ToWide(std::generic_category().message(error));
}

// Writes every file under a temporary name first and moves them into place only when all
// were written; the result names the files or the failure.
ExportResult WriteFiles(const std::vector<std::pair<std::wstring, std::string>>& files) {
    ExportResult result;
    std::vector<std::unique_ptr<plat::PendingFile>> pending;
    for (const auto& [path, bytes] : files) {
        auto& file = pending.emplace_back(std::make_unique<plat::PendingFile>(WideToUtf8(path)));
        if (!file->Write(bytes)) {
            result.error = L"导出失败！无法写入文件：\n" + path + L"\n" + ErrorText(file->Error());
            return result;  // the pending files are removed
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        if (!pending[i]->Commit()) {
            result.error = L"导出失败！无法写入文件：\n" + files[i].first + L"\n" +
                           ErrorText(pending[i]->Error());
            // An export is whole or nothing: the files already moved into place go again.
            for (const std::wstring& written : result.files)
                ::unlink(WideToUtf8(written).c_str());
            result.files.clear();
            return result;
        }
        result.files.push_back(files[i].first);
    }
    result.ok = true;
    return result;
}

// The first error libharu reports for a document.
struct HaruError {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

void OnHaruError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* state = static_cast<HaruError*>(data);
    if (state->error == HPDF_OK) {
        state->error = error;
        state->detail = detail;
    }
}

std::wstring HaruMessage(const HaruError& state) {
    wchar_t text[96];
    std::swprintf(text, 96, L"ERROR: error_no=%04X, detail_no=%u\n",
                  static_cast<unsigned>(state.error), static_cast<unsigned>(state.detail));
    return std::wstring(text) + kNoPdfDoc;
}

// The PDF pages of the sheet with its questions or its answers.
std::vector<PdfPage> PdfPagesOf(PageData& page, int showQuestions, std::wstring& error) {
    std::vector<PdfPage> pages;
    OutputScope scope(page);
    scope.SetShowTimu(showQuestions);
    const int count = page.GetPageCount();
    for (int j = 1; j <= count; ++j) {
        PdfPage pdfPage = MakePdfPage(PaperPageImage(page, j));
        if (pdfPage.png.isEmpty()) {
            error = L"导出失败！无法生成第 " + std::to_wstring(j) + L" 页的图片。";
            return {};
        }
        // The paper is A4: its picture fills the PDF page's A4 rectangle.
        pdfPage.width = kA4WidthPoints;
        pdfPage.height = kA4HeightPoints;
        pages.push_back(std::move(pdfPage));
    }
    return pages;
}

}  // namespace

// Paper pages

void DrawPaperPage(PageData& page, int number, CDC* dc) {
    if (!dc)
        return;
    const PageSlice slice = SliceOf(page, number);
    const int width = page.GetPaperWidth();
    const int saved = dc->SaveDC();
    dc->FillSolidRect({0, 0, width, page.GetPaperHeight()}, kWhite);
    if (QPainter* painter = dc->GetPainter()) {
        painter->translate(0, slice.paperTop);
        painter->setClipRect(QRect(0, 0, width, slice.sheetBottom - slice.sheetTop));
    }
    page.DrawPage(dc, nullptr, {0, slice.sheetTop, width, slice.sheetBottom});
    dc->RestoreDC(saved);
}

QImage PaperPageImage(PageData& page, int number, int dpi) {
    const double scaleX = dpi > 0 ? static_cast<double>(dpi) / page.GetDpiX() : 1;
    const double scaleY = dpi > 0 ? static_cast<double>(dpi) / page.GetDpiY() : 1;
    const double width = std::max(1.0, std::round(page.GetPaperWidth() * scaleX));
    const double height = std::max(1.0, std::round(page.GetPaperHeight() * scaleY));
    if (width * height > kMaxPicturePixels)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    // Drawn at the page's own DPI, so text measures as in the page's layout, and scaled.
    SetDpi(image, page.GetDpiX(), page.GetDpiY());
    {
        CDC dc(&image);
        if (QPainter* painter = dc.GetPainter())
            painter->scale(scaleX, scaleY);
        DrawPaperPage(page, number, &dc);
    }
    if (dpi > 0)
        SetDpi(image, dpi, dpi);
    return image;
}

void MakePreviewPages(PageData& page, const QPaintDevice* window, BmpDcArray& questions,
                      BmpDcArray& answers) {
    OutputScope scope(page);
    const int count = page.GetPageCount();
    for (int side = 0; side < 2; ++side) {
        scope.SetShowTimu(side == 0 ? 1 : 0);
        BmpDcArray& pages = side == 0 ? questions : answers;
        for (int j = 1; j <= count; ++j) {
            auto* bitmap = new BmpDc(window, 0, 0, page.GetPaperWidth(), page.GetPaperHeight(),
                                     static_cast<double>(kOutputDpi) / page.GetDpiX());
            pages.Add(bitmap);
            DrawPaperPage(page, j, bitmap->GetDC());  // nothing without a bitmap
        }
    }
}

// Choosing the file

std::wstring DefaultExportName(const std::wstring& name, std::time_t when) {
    std::tm local{};
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    if (localtime_r(&when, &local)) {
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    wchar_t stamp[64];
    std::swprintf(stamp, 64, L"_%04d%02d%02d_%02d%02d%02d", year, month, day, hour, minute, second);
    std::wstring clean = name;
    std::replace(clean.begin(), clean.end(), L'/', L'_');  // a name, never a folder
    return clean + stamp;
}

std::wstring FilterExtension(const std::wstring& filter) {
    const size_t star = filter.rfind(L'*');
    if (star == std::wstring::npos)
        return {};
    std::wstring extension = filter.substr(star + 1);
    while (!extension.empty() &&
           (extension.back() == L')' || extension.back() == L'|' || extension.back() == L' '))
        extension.pop_back();
    return extension;
}

std::wstring StripExtension(const std::wstring& path, const std::wstring& extension) {
    if (extension.empty() || path.size() < extension.size())
        return path;
    const std::wstring tail = path.substr(path.size() - extension.size());
    const bool same =
        std::equal(tail.begin(), tail.end(), extension.begin(),
                   [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
    return same ? path.substr(0, path.size() - extension.size()) : path;
}

std::wstring ChooseExportPath(const std::wstring& defaultName, std::wstring& extension,
                              QWidget* parent) {
    extension.clear();
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QString::fromStdWString(kTextFilter), QString::fromStdWString(kPdfFilter)});
    dialog.selectNameFilter(QString::fromStdWString(kPdfFilter));
    // The overwrite question asks about the name the chosen filter gives.
    dialog.setDefaultSuffix("pdf");
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(QString::fromStdWString(FilterExtension(f.toStdWString())).mid(1));
    });
    if (plat::RunFileDialog(dialog, QString::fromStdWString(defaultName)) != plat::IDOK)
        return {};
    // The name gets the chosen filter's extension when it has none.
    dialog.setDefaultSuffix(
        QString::fromStdWString(FilterExtension(dialog.selectedNameFilter().toStdWString()))
            .mid(1));
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return {};
    const std::wstring filterExtension =
        FilterExtension(dialog.selectedNameFilter().toStdWString());
    const std::wstring base = StripExtension(chosen.front().toStdWString(), filterExtension);
    if (base.empty() || base.back() == L'/' || filterExtension.empty())
        return {};
    extension = filterExtension;
    return base;
}

// Writing

std::wstring AnswerPath(const std::wstring& base) {
    return base + L"_答案";
}

ExportResult ExportText(PageData& page, const ExportSetData& options, const std::wstring& base) {
    std::vector<std::pair<std::wstring, std::string>> files;
    std::wstring text;
    files.emplace_back(base + L".txt", WideToUtf8(page.GetAllSet().PageToString(text, 1)));
    if (options.m_DaanSave) {
        text.clear();
        files.emplace_back(AnswerPath(base) + L".txt",
                           WideToUtf8(page.GetAllSet().PageToString(text, 0)));
    }
    return WriteFiles(files);
}

ExportResult ExportPdf(PageData& page, const ExportSetData& options, const std::wstring& base) {
    ExportResult result;
    std::vector<std::pair<std::wstring, std::string>> files;
    for (int side = 0; side < (options.m_DaanSave ? 2 : 1); ++side) {
        const std::vector<PdfPage> pages = PdfPagesOf(page, side == 0 ? 1 : 0, result.error);
        std::string pdf;
        if (pages.empty() || !MakePdf(pages, pdf, result.error))
            return result;
        files.emplace_back((side == 0 ? base : AnswerPath(base)) + L".pdf", std::move(pdf));
    }
    return WriteFiles(files);
}

PdfPage MakePdfPage(const QImage& picture) {
    PdfPage page;
    if (picture.isNull())
        return page;
    QBuffer buffer(&page.png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        page.png.clear();
        return page;
    }
    // Points from pixels at the picture's density (72 points an inch).
    const double dpiX = picture.dotsPerMeterX() * 0.0254;
    const double dpiY = picture.dotsPerMeterY() * 0.0254;
    page.width = picture.width() * 72.0 / (dpiX > 0 ? dpiX : 96.0);
    page.height = picture.height() * 72.0 / (dpiY > 0 ? dpiY : 96.0);
    return page;
}

// The PNG data comes from MakePdfPage: libharu's PNG reader cannot recover from broken data
// (libpng ends the process), so nothing from outside is ever handed to it.
bool MakePdf(const std::vector<PdfPage>& pages, std::string& pdf, std::wstring& error) {
    pdf.clear();
    if (pages.empty()) {
        error = kNoPdfDoc;
        return false;
    }
    HaruError state;
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, void (*)(HPDF_Doc)> doc(
        HPDF_New(OnHaruError, &state), HPDF_Free);
    if (!doc) {
        error = kNoPdfDoc;
        return false;
    }
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    for (const PdfPage& page : pages) {
        if (state.error != HPDF_OK)
            break;
        HPDF_Page pdfPage = HPDF_AddPage(doc.get());
        const auto width = static_cast<HPDF_REAL>(page.width);
        const auto height = static_cast<HPDF_REAL>(page.height);
        HPDF_Page_SetWidth(pdfPage, width);
        HPDF_Page_SetHeight(pdfPage, height);
        HPDF_Image image = HPDF_LoadPngImageFromMem(
            doc.get(), reinterpret_cast<const HPDF_BYTE*>(page.png.constData()),
            static_cast<HPDF_UINT>(page.png.size()));
        if (state.error != HPDF_OK || !image)
            break;
        HPDF_Page_DrawImage(pdfPage, image, 0, 0, width, height);
    }
    if (state.error == HPDF_OK)
        HPDF_SaveToStream(doc.get());
    if (state.error == HPDF_OK) {
        pdf.resize(HPDF_GetStreamSize(doc.get()));
        size_t done = 0;
        while (done < pdf.size() && state.error == HPDF_OK) {
            HPDF_UINT32 size = static_cast<HPDF_UINT32>(pdf.size() - done);
            const HPDF_STATUS status = HPDF_ReadFromStream(
                doc.get(), reinterpret_cast<HPDF_BYTE*>(pdf.data() + done), &size);
            done += size;
            if (status == HPDF_STREAM_EOF || size == 0)
                break;
        }
        pdf.resize(done);
    }
    if (state.error != HPDF_OK || pdf.empty()) {
        if (state.error == HPDF_OK)
            state.error = HPDF_FILE_IO_ERROR;
        error = HaruMessage(state);
        pdf.clear();
        return false;
    }
    return true;
}

void ExportToFile(PageData& page, const ExportSetData& options, const std::wstring& defaultName,
                  QWidget* parent) {
    std::wstring extension;
    const std::wstring base =
        ChooseExportPath(DefaultExportName(defaultName, std::time(nullptr)), extension, parent);
    if (extension.empty())
        return;
    const ExportResult result =
        extension == L".txt" ? ExportText(page, options, base) : ExportPdf(page, options, base);
    if (result.ok) {
        plat::MessageBox(L"导出成功！", L"导出", plat::MB_OK | plat::MB_ICONINFORMATION);
        // The questions' file, shown in its folder; where nothing can show it, the user is told
        // where it is.
        const std::wstring& questions = result.files.front();
        if (!plat::ShowFileInFolder(questions))
            plat::MessageBox(std::wstring(kSavedToText) + L"\n" + questions, L"导出",
                             plat::MB_OK | plat::MB_ICONINFORMATION);
    } else {
        plat::MessageBox(result.error, L"错误", plat::MB_OK | plat::MB_ICONERROR);
    }
}
