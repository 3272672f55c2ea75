#pragma once
// Output of a sheet: its paper pages drawn off-screen as they are printed (white paper; no
// selection, frames, handles or guides), the page pictures of the print preview, the picture
// of a stored sample, and the export of the sheet to a text file or a PDF file, each
// optionally with a second file that holds the answers.
//
// Paper pages: with H the printable height and n = the page count of the sheet
// (PageData::GetPageCount), page 1 shows the sheet rows 0 .. top blank + H, page j > 1 the
// rows top blank + (j - 1) H .. top blank + j H placed at y = top blank (the last page down to
// the sheet's end, its bottom blank), each on a white picture of the paper's size. A block
// across a page boundary is cut there. Pictures for paper (export and print preview) are
// drawn at kOutputDpi: the page's own layout, measured at the page's DPI, scaled, so a
// printed sheet is sharp.
//
// Files: the user's path P (without extension) gets P + ".txt" or P + ".pdf"; the answers go
// to P + "_答案" with the same extension. A PDF has one A4 page per paper page, its picture
// drawn over the page's whole A4 rectangle; a picture is an image of raw samples (grey when the
// page has no colour, else RGB) compressed with Flate, made in memory only. Every file is
// written under a temporary name in its folder and moved into place when complete, so a failed
// export leaves no partial file; a failure is reported with a message box naming the file and the
// reason. The export never touches the process's locale (paths and texts are UTF-8).
//
// Threads: the page is drawn on the calling thread only, one paper page after the other; while
// it draws, encoder threads compress the pictures already drawn and build each PDF document as
// soon as its last page is compressed, so the questions' document is built while the answers
// are drawn. At most one drawn picture waits for an encoder, which bounds the memory; a picture
// an encoder is done with is drawn into again.
//
// User-interface thread only.
#include <QImage>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "page/model/OutputScope.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class BmpDcArray;
class CDC;
class CellDataOneSet;
class PageData;
class QPaintDevice;
class QWidget;
struct ExportSetData;

// The resolution of the pictures of paper pages (export, print preview).
inline constexpr int kOutputDpi = 300;
// The A4 paper in PDF points (72 an inch).
inline constexpr double kA4WidthPoints = 210 * 72 / 25.4;
inline constexpr double kA4HeightPoints = 297 * 72 / 25.4;

// Draws paper page `number` (from 1) at (0, 0) of the context, which draws on a device at
// least the paper's size (in the context's units): the rows of the sheet that the page shows
// on white. Call inside an OutputScope.
SORVANE_API void DrawPaperPage(PageData& page, int number, CDC* dc);
// A white picture of the paper at `dpi` (the paper's size in page pixels times dpi / the
// page's DPI) with the page drawn on it, scaled (inside an OutputScope); the picture carries
// that DPI. A null image when the picture cannot be made.
SORVANE_API QImage PaperPageImage(PageData& page, int number, int dpi = kOutputDpi);
// One bitmap per paper page, made compatible with the window, of the paper's rectangle in page
// pixels drawn at kOutputDpi (BmpDc's scale), with the questions into one array and the
// answers into the other (for the print preview).
SORVANE_API void MakePreviewPages(PageData& page, const QPaintDevice* window, BmpDcArray& questions,
                                  BmpDcArray& answers);

// The default file name of an export: the name (without "/") followed by the local time as
// "_%04d%02d%02d_%02d%02d%02d".
SORVANE_API std::wstring DefaultExportName(const std::wstring& name, std::time_t when);
// The extension of a save-dialog filter: the text after its last "*" without a closing ")"
// or "|" (".txt" of "txt Files(*.txt)").
SORVANE_API std::wstring FilterExtension(const std::wstring& filter);
// The chosen path without the extension when it ends with it (in any case); "" when nothing
// is left.
SORVANE_API std::wstring StripExtension(const std::wstring& path, const std::wstring& extension);
// The save dialog (run through plat::RunFileDialog: it opens where the program's file dialogs
// open) with the text and PDF filters, the PDF one chosen: the chosen path without extension and,
// in extension, ".txt" or ".pdf". Both are empty when the user cancelled or chose no name.
SORVANE_API std::wstring ChooseExportPath(const std::wstring& defaultName, std::wstring& extension,
                                          QWidget* parent);

struct ExportResult {
    bool ok = false;
    std::vector<std::wstring> files;  // the files written, questions first
    std::wstring error;               // what went wrong, for the user
};

// The answers' path: P + "_答案".
SORVANE_API std::wstring AnswerPath(const std::wstring& base);
// The sheet's text with questions into base + ".txt" and, with the answer flag, its text
// with answers into AnswerPath(base) + ".txt" (UTF-8, no byte-order mark).
SORVANE_API ExportResult ExportText(PageData& page, const ExportSetData& options,
                                    const std::wstring& base);
// The encoder threads of a PDF export: two (one on a single processor), as compressing a page
// takes longer than drawing it; each picture in flight holds 35 MB.
SORVANE_API int DefaultPdfEncoders();
// The question pages into base + ".pdf" and, with the answer flag, the answer pages into
// AnswerPath(base) + ".pdf". With 0 encoders the calling thread compresses the pictures and
// builds the documents itself; the files are the same bytes either way.
SORVANE_API ExportResult ExportPdf(PageData& page, const ExportSetData& options,
                                   const std::wstring& base, int encoders = DefaultPdfEncoders());

// A PDF page: its picture as raw samples, row after row from the top, one byte a pixel (grey)
// when no pixel has colour, else three (red, green, blue), compressed as one zlib stream; and
// the page's size in points.
struct PdfPage {
    std::string samples;
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool grey = false;
    double width = 0;
    double height = 0;
};
// The samples and real size of a page picture (from its DPI); empty samples on failure.
// Safe on any thread.
SORVANE_API PdfPage MakePdfPage(const QImage& picture);
// The PDF of the pages (compressed streams), each picture drawn over its whole page. False
// with the libharu error in `error` when the document cannot be made. The samples must be
// MakePdfPage's own: they go into the file as they are. Safe on any thread (one document a
// call).
SORVANE_API bool MakePdf(const std::vector<PdfPage>& pages, std::string& pdf, std::wstring& error);

// What the export says after "导出成功！" when the questions' file cannot be shown: this text,
// then the file's path on the next line.
inline constexpr const wchar_t* kSavedToText = L"文件已保存到：";

// The whole export of the page control: the save dialog, then the text or PDF files, then
// "导出成功！" and the questions' file shown in its folder (plat::ShowFileInFolder; when it
// cannot be shown, kSavedToText and its path), or the failure in a message box. Nothing happens
// when the dialog is cancelled.
SORVANE_API void ExportToFile(PageData& page, const ExportSetData& options,
                              const std::wstring& defaultName, QWidget* parent);
