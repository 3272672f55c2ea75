#include "page/output/PageExport.h"

#include <hpdf.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <QFileDialog>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/tasks/ThreadHelper.h"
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

// A picture of the size whose memory the kernel may back with huge pages: the first touch of
// 35 MB in small pages (a page at kOutputDpi) costs several times the drawing of the page.
QImage NewPicture(const QSize& size) {
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytesPerLine = static_cast<size_t>(size.width()) * 4;
    const size_t bytes = bytesPerLine * static_cast<size_t>(size.height());
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory)
        return QImage(size, QImage::Format_RGB32);
    ::madvise(memory, rounded, MADV_HUGEPAGE);  // advice only: it may be refused
    QImage picture(
        static_cast<uchar*>(memory), size.width(), size.height(),
        static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32, [](void* m) { std::free(m); },
        memory);
    if (picture.isNull())
        std::free(memory);
    return picture;
}

// Paints paper page `number` at `dpi` into the picture, reusing its memory when it already has
// the size (fresh memory costs more to touch than to paint); a null picture when none can be
// made.
void PaintPaperPageImage(PageData& page, int number, int dpi, QImage& image) {
    const double scaleX = dpi > 0 ? static_cast<double>(dpi) / page.GetDpiX() : 1;
    const double scaleY = dpi > 0 ? static_cast<double>(dpi) / page.GetDpiY() : 1;
    const double width = std::max(1.0, std::round(page.GetPaperWidth() * scaleX));
    const double height = std::max(1.0, std::round(page.GetPaperHeight() * scaleY));
    if (width * height > kMaxPicturePixels) {
        image = QImage();
        return;
    }
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = NewPicture(size);
    if (image.isNull())
        return;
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
}

std::wstring PictureError(int number) {
    return L"导出失败！无法生成第 " + std::to_wstring(number) + L" 页的图片。";
}

// The encoders of one PDF export and what they share with the drawing thread. Pictures come in
// page by page; each is compressed by the first free encoder, and the encoder that compresses
// the last page of a side builds that side's document. The encoders hold the state by
// shared_ptr, so a thread that outlives its stop wait never touches freed memory.
class PdfBuild {
public:
    PdfBuild(int sides, int pagesPerSide, int encoders) : run_(std::make_shared<Run>()) {
        run_->sides.resize(static_cast<size_t>(sides));
        for (Side& side : run_->sides) {
            side.pages.resize(static_cast<size_t>(pagesPerSide));
            side.left = pagesPerSide;
        }
        for (int i = 0; i < encoders; ++i) {
            auto worker = std::make_unique<ThreadHelper>();
            const std::shared_ptr<Run> run = run_;
            if (!worker->Start([run](const ThreadHelper::StopSignal&) { EncodeLoop(*run); }))
                break;  // the calling thread does what no encoder takes
            workers_.push_back(std::move(worker));
        }
    }
    ~PdfBuild() { Close(); }
    PdfBuild(const PdfBuild&) = delete;
    PdfBuild& operator=(const PdfBuild&) = delete;

    // Hands over the picture of page `index` (from 0) of a side. Without encoders the picture
    // is compressed at once; else it waits for a free encoder, and the call returns when an
    // encoder has taken it. False once the export has failed.
    bool Add(int side, int index, QImage picture) {
        Job job{side, index, std::move(picture)};
        if (workers_.empty()) {
            Encode(*run_, job);
        } else {
            std::unique_lock lock(run_->mutex);
            run_->jobs.push_back(std::move(job));
            run_->changed.notify_all();
            run_->changed.wait(lock, [this] { return run_->jobs.empty() || run_->failed; });
        }
        std::lock_guard lock(run_->mutex);
        return !run_->failed;
    }

    // A picture an encoder is done with, to be drawn into again; a null one when none is free.
    QImage SparePicture() {
        std::lock_guard lock(run_->mutex);
        if (run_->spare.empty())
            return {};
        QImage picture = std::move(run_->spare.back());
        run_->spare.pop_back();
        return picture;
    }

    // Ends the export with a failure of the drawing side.
    void Fail(const std::wstring& error) {
        std::lock_guard lock(run_->mutex);
        if (!run_->failed) {
            run_->failed = true;
            run_->error = error;
        }
        run_->jobs.clear();
        run_->changed.notify_all();
    }

    // Waits until every document is built: the PDF of each side, or false with the error.
    bool Finish(std::vector<std::string>& pdfs, std::wstring& error) {
        {
            std::unique_lock lock(run_->mutex);
            run_->changed.wait(lock, [this] {
                return run_->failed || std::all_of(run_->sides.begin(), run_->sides.end(),
                                                   [](const Side& side) { return side.built; });
            });
            if (run_->failed) {
                error = run_->error;
                return false;
            }
            for (Side& side : run_->sides)
                pdfs.push_back(std::move(side.pdf));
        }
        Close();
        return true;
    }

private:
    struct Job {
        int side = 0;
        int index = 0;
        QImage picture;
    };
    struct Side {
        std::vector<PdfPage> pages;
        int left = 0;  // pages not yet compressed
        bool built = false;
        std::string pdf;
    };
    struct Run {
        std::mutex mutex;
        std::condition_variable changed;  // a job taken or added, a side built, a failure, the end
        std::deque<Job> jobs;
        std::vector<QImage> spare;  // pictures compressed, their memory kept for the next
        std::vector<Side> sides;
        bool failed = false;
        bool closed = false;
        std::wstring error;
    };

    // Takes jobs until the export ends. An exception ends the export as failed, so that no one
    // waits for this encoder.
    static void EncodeLoop(Run& run) {
        try {
            TakeJobs(run);
        } catch (...) {
            std::lock_guard lock(run.mutex);
            if (!run.failed) {
                run.failed = true;
                run.error = kNoPdfDoc;
            }
            run.changed.notify_all();
        }
    }

    static void TakeJobs(Run& run) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(run.mutex);
                run.changed.wait(lock, [&run] { return !run.jobs.empty() || run.closed; });
                if (run.jobs.empty())
                    return;
                job = std::move(run.jobs.front());
                run.jobs.pop_front();
                run.changed.notify_all();  // the drawing thread may go on
            }
            Encode(run, job);
        }
    }

    // Compresses the picture of a job and, after a side's last page, builds its document. No
    // exception leaves: a page that cannot be made fails the export.
    static void Encode(Run& run, Job& job) {
        PdfPage pdfPage;
        try {
            pdfPage = MakePdfPage(job.picture);
        } catch (...) {
            pdfPage = {};
        }
        std::vector<PdfPage> pages;
        {
            std::lock_guard lock(run.mutex);
            if (!run.closed)
                run.spare.push_back(std::move(job.picture));
            if (run.failed)
                return;
            if (pdfPage.samples.empty()) {
                run.failed = true;
                run.error = PictureError(job.index + 1);
                run.changed.notify_all();
                return;
            }
            // The paper is A4: its picture fills the PDF page's A4 rectangle.
            pdfPage.width = kA4WidthPoints;
            pdfPage.height = kA4HeightPoints;
            Side& side = run.sides[static_cast<size_t>(job.side)];
            side.pages[static_cast<size_t>(job.index)] = std::move(pdfPage);
            if (--side.left > 0)
                return;
            pages = std::move(side.pages);
        }
        std::string pdf;
        std::wstring error;
        bool made = false;
        try {
            made = MakePdf(pages, pdf, error);
        } catch (...) {
            error = kNoPdfDoc;
        }
        std::lock_guard lock(run.mutex);
        Side& side = run.sides[static_cast<size_t>(job.side)];
        if (made) {
            side.pdf = std::move(pdf);
            side.built = true;
        } else if (!run.failed) {
            run.failed = true;
            run.error = error;
        }
        run.changed.notify_all();
    }

    // Tells the encoders that nothing more comes and collects them.
    void Close() {
        {
            std::lock_guard lock(run_->mutex);
            run_->closed = true;
            run_->jobs.clear();
            run_->spare.clear();
            run_->changed.notify_all();
        }
        for (auto& worker : workers_)
            worker->Stop();
        workers_.clear();
    }

    std::shared_ptr<Run> run_;
    std::vector<std::unique_ptr<ThreadHelper>> workers_;
};

// The zlib stream of a picture's samples (grey or RGB), row after row.
bool CompressSamples(const QImage& rgb, bool grey, std::string& out) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    const int width = rgb.width();
    const int channels = grey ? 1 : 3;
    constexpr int kRowsAChunk = 16;
    std::vector<unsigned char> rows(static_cast<size_t>(width) * channels * kRowsAChunk);
    std::vector<unsigned char> chunk(1 << 16);
    bool ok = true;
    for (int y = 0; ok && y < rgb.height(); y += kRowsAChunk) {
        const int count = std::min(kRowsAChunk, rgb.height() - y);
        unsigned char* to = rows.data();
        for (int r = 0; r < count; ++r) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y + r));
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = line[x];
                if (grey) {
                    *to++ = static_cast<unsigned char>(qBlue(pixel));
                } else {
                    *to++ = static_cast<unsigned char>(qRed(pixel));
                    *to++ = static_cast<unsigned char>(qGreen(pixel));
                    *to++ = static_cast<unsigned char>(qBlue(pixel));
                }
            }
        }
        const bool last = y + count >= rgb.height();
        zs.next_in = rows.data();
        zs.avail_in = static_cast<uInt>(to - rows.data());
        int status = Z_OK;
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            status = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - zs.avail_out);
        } while (zs.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&zs);
    return ok;
}

bool HasColour(const QImage& rgb) {
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = line[x];
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                return true;
        }
    }
    return false;
}

// The stream of a compressed picture is written as it is; its dictionary names the filter.
HPDF_STATUS WriteFlateFilter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

// An image of the document whose samples are the page's compressed ones. libharu compresses
// raw samples only when it saves, holding them uncompressed until then (26 MB a colour A4 page
// at 300 ppi); the image is therefore made as a raw one of one pixel and then given the page's
// size and compressed samples, which libharu writes unchanged.
HPDF_Image LoadCompressedImage(HPDF_Doc doc, const PdfPage& page) {
    const HPDF_BYTE white[3] = {255, 255, 255};
    HPDF_Image image = HPDF_LoadRawImageFromMem(
        doc, white, 1, 1, page.grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    if (!image)
        return nullptr;
    if (HPDF_Dict_AddNumber(image, "Width", page.pixelWidth) != HPDF_OK ||
        HPDF_Dict_AddNumber(image, "Height", page.pixelHeight) != HPDF_OK)
        return nullptr;
    HPDF_Stream samples = HPDF_MemStream_New(image->mmgr, 1 << 16);
    if (!samples)
        return nullptr;
    if (HPDF_Stream_Write(samples, reinterpret_cast<const HPDF_BYTE*>(page.samples.data()),
                          static_cast<HPDF_UINT>(page.samples.size())) != HPDF_OK) {
        HPDF_Stream_Free(samples);
        return nullptr;
    }
    HPDF_Stream_Free(image->stream);
    image->stream = samples;
    image->filter = HPDF_STREAM_FILTER_NONE;
    image->write_fn = WriteFlateFilter;
    return image;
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
    QImage image;
    PaintPaperPageImage(page, number, dpi, image);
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

int DefaultPdfEncoders() {
    const unsigned cpus = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cpus, 1u, 2u));
}

ExportResult ExportPdf(PageData& page, const ExportSetData& options, const std::wstring& base,
                       int encoders) {
    ExportResult result;
    const int sides = options.m_DaanSave ? 2 : 1;
    const int count = page.GetPageCount();
    std::vector<std::string> pdfs;
    {
        PdfBuild build(sides, count, std::max(encoders, 0));
        for (int side = 0; side < sides; ++side) {
            OutputScope scope(page);
            scope.SetShowTimu(side == 0 ? 1 : 0);
            bool going = true;
            for (int j = 1; going && j <= count; ++j) {
                QImage picture = build.SparePicture();
                PaintPaperPageImage(page, j, kOutputDpi, picture);
                if (picture.isNull()) {
                    build.Fail(PictureError(j));
                    going = false;
                } else {
                    going = build.Add(side, j - 1, std::move(picture));
                }
            }
            if (!going)
                break;
        }
        if (!build.Finish(pdfs, result.error))
            return result;
    }
    std::vector<std::pair<std::wstring, std::string>> files;
    for (int side = 0; side < sides; ++side)
        files.emplace_back((side == 0 ? base : AnswerPath(base)) + L".pdf",
                           std::move(pdfs[static_cast<size_t>(side)]));
    return WriteFiles(files);
}

PdfPage MakePdfPage(const QImage& picture) {
    PdfPage page;
    if (picture.isNull())
        return page;
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return page;
    page.grey = !HasColour(rgb);
    if (!CompressSamples(rgb, page.grey, page.samples)) {
        page.samples.clear();
        return page;
    }
    page.pixelWidth = rgb.width();
    page.pixelHeight = rgb.height();
    // Points from pixels at the picture's density (72 points an inch).
    const double dpiX = picture.dotsPerMeterX() * 0.0254;
    const double dpiY = picture.dotsPerMeterY() * 0.0254;
    page.width = picture.width() * 72.0 / (dpiX > 0 ? dpiX : 96.0);
    page.height = picture.height() * 72.0 / (dpiY > 0 ? dpiY : 96.0);
    return page;
}

// The samples come from MakePdfPage: they are written into the file unchecked.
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
        if (page.samples.empty() || page.pixelWidth <= 0 || page.pixelHeight <= 0 ||
            page.samples.size() > UINT32_MAX) {
            state.error = HPDF_INVALID_IMAGE;
            break;
        }
        HPDF_Page pdfPage = HPDF_AddPage(doc.get());
        const auto width = static_cast<HPDF_REAL>(page.width);
        const auto height = static_cast<HPDF_REAL>(page.height);
        HPDF_Page_SetWidth(pdfPage, width);
        HPDF_Page_SetHeight(pdfPage, height);
        HPDF_Image image = state.error == HPDF_OK ? LoadCompressedImage(doc.get(), page) : nullptr;
        if (state.error != HPDF_OK || !image) {
            if (state.error == HPDF_OK)
                state.error = HPDF_INVALID_IMAGE;
            break;
        }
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
