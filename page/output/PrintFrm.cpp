/*
 * Shows question and answer pages as thumbnails in a scrolling grid and sends the picked ones to a
 * printer. Input that changes the zoom, a scroll position or a page's print state ends in Refresh,
 * which brings the buttons, bars and view back in line. Layout turns the client area, zoom and
 * interleaving into columns, content size and scroll limits, so it has to run before Refresh when
 * one of these changes. The picks live in the pages themselves; the grid, the buttons and the
 * print list read them from there.
 */
#include "page/output/PrintFrm.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "foundation/bindings/Msg.h"
#include "page/model/PageSettings.h"
#include "page/output/PageScroll.h"
#include "page/output/PageStrings.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/ui/QtDialogs.h"

namespace {

// Whether the file ends as a complete PDF does: its last bytes hold the end-of-file marker.
bool EndsAsPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    constexpr qint64 kTail = 32;
    // A file of 1000 bytes is read from offset 968; one shorter than the tail is read from its
    // start, since a negative offset cannot be sought.
    if (!file.seek(std::max<qint64>(0, file.size() - kTail)))
        return false;
    return file.read(kTail).contains("%%EOF");
}

// Where printing reports its failed conditions.
constexpr const char* kPrintSource = "..\\PageCommon\\PrintFrm";
constexpr const char* kPrintMethod = "CPrintFrm::Print_1910";
// The label box in the page's bottom-right corner.
constexpr int kLabelWidth = 140;
constexpr int kLabelHeight = 40;
// Resampling the page to the paper's size is refused beyond this many pixels.
constexpr int64_t kMaxResampledPixels = int64_t{1} << 28;

QString ButtonText(int id) {
    const std::wstring text = LoadPageString(id);
    // Without a line feed find gives npos, and substr then takes the whole text; an unknown id
    // gives an empty caption.
    return QString::fromStdWString(text.substr(0, text.find(L'\n')));
}

CPoint ToCPoint(const QPointF& p) {
    const QPoint q = p.toPoint();
    return {q.x(), q.y()};
}

QRect ToQRect(const CRect& r) {
    // A CRect holds its edges and a QRect its size, so the size is computed here; an inverted
    // rectangle becomes an empty one.
    return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// The format must take exactly one int, and the finished text has to fit 64 characters with its
// terminator.
std::wstring Label(const wchar_t* format, int number) {
    wchar_t text[64];
    std::swprintf(text, 64, format, number);
    return text;
}

// One printed page: the page's bitmap over the whole paper by the print mode, then its label.
void PrintOnePage(QPainter& painter, const QRect& paper, const CPrintFrm::PrintItem& item, int mode,
                  bool labels) {
    const QImage& image = *item.page->GetImage();
    // The same painter serves page after page, so the shift and scale made for the label must be
    // undone by the restore, or they would add up on the next page.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrushOrigin(0, 0);
    // Multiplied in 64 bits, because the product of two large paper sides can exceed an int. A
    // paper of 20000 x 15000 has 300 million pixels, above the limit of 268435456, and is drawn
    // directly as in mode 0.
    const int64_t pixels = int64_t{paper.width()} * paper.height();
    if (mode == 0 || pixels > kMaxResampledPixels) {
        painter.drawImage(paper, image);
    } else {
        // Resampled to the paper's size by the nearest pixel first.
        const QImage large =
            image.scaled(paper.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (mode == 1)
            painter.drawImage(paper, large);
        else
            painter.drawImage(paper.topLeft(), large);
    }
    if (labels) {
        // In the page's own units, so the label has the size it has on the sheet.
        const CRect r = item.page->GetRect();
        // The shift comes before the scale, so it counts in printer pixels and not in page units.
        painter.translate(paper.topLeft());
        // On a page 1000 units wide printed 5000 pixels wide the factor is 5, so the label box of
        // 140 units covers 700 pixels. The max keeps an empty page rectangle from dividing by
        // zero.
        painter.scale(static_cast<double>(paper.width()) / std::max(1, r.Width()),
                      static_cast<double>(paper.height()) / std::max(1, r.Height()));
        painter.setFont(item.page->GetFont());
        painter.setPen(Qt::black);
        const QRect box(r.Width() - kLabelWidth, r.Height() - kLabelHeight, kLabelWidth,
                        kLabelHeight);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdWString(item.label));
    }
    painter.restore();
}

}  // namespace

// CPrintView

CPrintView::CPrintView(CPrintFrm* frame) : QWidget(frame), m_pFrame(frame) {
    // Qt need not clear the background first, because paintEvent covers the whole view; this
    // avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void CPrintView::paintEvent(QPaintEvent*) {
    // Into a back bitmap of the view's size, then onto the window.
    QImage back(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        // The inner block ends this painter before the bitmap is drawn onto the window. The bitmap
        // is at least 1 x 1, as a QImage without a size cannot be painted on.
        QPainter painter(&back);
        m_pFrame->PaintGrid(painter, width(), height());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, back);
}

void CPrintView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pFrame->OnViewPress(ToCPoint(event->position()));
}

void CPrintView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pFrame->OnViewRelease(ToCPoint(event->position()));
        unsetCursor();
    }
}

void CPrintView::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no button of its own, so the held buttons are asked, unlike in the
    // press and release handlers.
    if (event->buttons() & Qt::LeftButton) {
        setCursor(Qt::OpenHandCursor);
        m_pFrame->OnViewDrag(ToCPoint(event->position()));
    }
}

void CPrintView::wheelEvent(QWheelEvent* event) {
    m_pFrame->OnWheel(event->angleDelta().y(), (event->modifiers() & Qt::ControlModifier) != 0);
    // Accepted so that the event does not travel on to the parent dialog.
    event->accept();
}

// CPrintFrm

CPrintFrm::CPrintFrm(BmpDcArray& questions, BmpDcArray& answers, QWidget* parent)
    : QDialog(parent), m_Questions(questions), m_Answers(answers) {
    setWindowTitle(QString::fromStdWString(L"页面打印预览"));
    // Unlike the other dialogs it can be maximised (and starts so) and resized.
    setSizeGripEnabled(true);
    setWindowFlags((windowFlags() & ~Qt::WindowMinimizeButtonHint) | plat::kDialogFrameFlags |
                   Qt::WindowMaximizeButtonHint);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setMinimumSize(screen->geometry().width() / 3, screen->geometry().height() / 3);
    // The states are set before the first Refresh, which derives the check marks of the buttons
    // from them.
    SetAll(m_Questions, kQuestionPrint);
    SetAll(m_Answers, kAnswerPrint);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setMovable(false);
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const int ids[] = {kZoomIn, kZoomReset, kZoomOut,    0, kQuestions, kAnswers,
                       0,       kLabels,    kInterleave, 0, kPrint,     kClose};
    // An id of 0 stands for a separator; the other ids also select the button's text and tooltip
    // and are what OnCommand receives.
    for (int id : ids) {
        if (id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = m_pToolBar->addAction(ButtonText(id));
        action->setData(id);
        action->setToolTip(QString::fromStdWString(PageToolTipText(id)));
        action->setCheckable(id == kQuestions || id == kAnswers || id == kLabels ||
                             id == kInterleave);
        m_Actions[id] = action;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // setChecked does not emit triggered, so no command runs here, while the bars and the view do
    // not exist yet.
    GetAction(kQuestions)->setChecked(true);
    GetAction(kAnswers)->setChecked(true);
    m_pToolBar->adjustSize();

    m_pVScroll = new PrintVScroll(this, [this](int r, int t) { OnVScroll(r, t); });
    m_pHScroll = new PrintHScroll(this, [this](int r, int t) { OnHScroll(r, t); });
    m_pView = new CPrintView(this);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Needs the toolbar's height, its actions, both bars and the view: Layout reads the interleave
    // button and places the other three.
    Layout(width(), std::max(0, height() - m_pToolBar->height()));
    Refresh();
}

// Defined here, where BmpDc is a complete type, as the owned thumbnails need for their deletion;
// the pages themselves are not freed.
CPrintFrm::~CPrintFrm() = default;

// Gives null for an id without a button; callers that use the result directly must pass an id from
// the toolbar.
QAction* CPrintFrm::GetAction(int id) const {
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

bool CPrintFrm::IsInterleaved() const {
    return GetAction(kInterleave)->isChecked();
}

bool CPrintFrm::LabelsOn() const {
    return GetAction(kLabels)->isChecked();
}

void CPrintFrm::SetAll(BmpDcArray& pages, int state) {
    for (size_t i = 0; i < pages.Size(); ++i)
        pages.At(i)->SetPrintState(state);
}

bool CPrintFrm::AnyToPrint(const BmpDcArray& pages) const {
    for (size_t i = 0; i < pages.Size(); ++i) {
        const int state = pages.At(i)->GetPrintState();
        if (state == kQuestionPrint || state == kAnswerPrint)
            return true;
    }
    return false;
}

// Layout

CSize CPrintFrm::GetThumbSize() const {
    const BmpDc* first = m_Questions.Size() ? m_Questions.At(0) : m_Answers.At(0);
    if (!first)
        return {0, 0};
    const CRect r = first->GetRect();
    return {static_cast<int>(m_Zoom * r.Width() / 8.0),
            static_cast<int>(m_Zoom * r.Height() / 8.0)};
}

// Interleaved, 3 questions and 1 answer make 6 positions, of which 3 and 5 are empty places; side
// by side they make 4.
int CPrintFrm::PositionCount() const {
    const int q = static_cast<int>(m_Questions.Size());
    const int a = static_cast<int>(m_Answers.Size());
    return IsInterleaved() ? 2 * std::max(q, a) : q + a;
}

// Accepts the -1 of PositionAt and answers null, so a click on a gap needs no check of its own.
BmpDc* CPrintFrm::PageAtPosition(int position) const {
    if (position < 0)
        return nullptr;
    const size_t i = static_cast<size_t>(position);
    if (IsInterleaved())
        return (i % 2 == 0 ? m_Questions : m_Answers).At(i / 2);
    return i < m_Questions.Size() ? m_Questions.At(i) : m_Answers.At(i - m_Questions.Size());
}

// Tells the kind of the place, not whether a page is there: interleaved, an odd position counts as
// an answer even when it is empty.
bool CPrintFrm::IsAnswerPosition(int position) const {
    if (IsInterleaved())
        return position % 2 == 1;
    return position >= static_cast<int>(m_Questions.Size());
}

CRect CPrintFrm::ThumbRect(int position) const {
    const BmpDc* first = m_Questions.Size() ? m_Questions.At(0) : m_Answers.At(0);
    if (!first || position < 0)
        return {};
    const CRect page = first->GetRect();
    // The unrounded size goes into the pitch, so that rounding errors don't add up along a row.
    // With a width of 397.5 column 2 starts at 20 + 417.5 x 2 = 855; a width cut to 397 first
    // would give 854.
    const double tw = m_Zoom * page.Width() / 8.0;
    const double th = m_Zoom * page.Height() / 8.0;
    const int column = position % m_Columns;
    const int row = position / m_Columns;
    const int left = static_cast<int>(kGap + (tw + kGap) * column);
    const int top = static_cast<int>(kGap + (th + kGap) * row);
    return {left, top, left + static_cast<int>(tw), top + static_cast<int>(th)};
}

// Works back from a point to a position. With thumbnails 397.5 wide, x = 850 gives 830 / 417.5, so
// column 1; its rectangle runs from 437 to 834, so the point lies in the gap and the result is -1.
int CPrintFrm::PositionAt(CPoint content) const {
    const CSize thumb = GetThumbSize();
    // Points in the outer margin leave here. Without this test a slightly negative quotient would
    // be cut to 0 and pass for the first column or row.
    if (thumb.cx <= 0 || thumb.cy <= 0 || content.x < kGap || content.y < kGap)
        return -1;
    // The grid is regular: the column and row from the point, then the rectangle decides.
    const BmpDc* first = m_Questions.Size() ? m_Questions.At(0) : m_Answers.At(0);
    const CRect page = first->GetRect();
    const double tw = m_Zoom * page.Width() / 8.0;
    const double th = m_Zoom * page.Height() / 8.0;
    const int column = static_cast<int>((content.x - kGap) / (tw + kGap));
    const int row = static_cast<int>((content.y - kGap) / (th + kGap));
    if (column >= m_Columns)
        return -1;
    // Computed in 64 bits and compared with the count before it is narrowed, so a point far below
    // the grid cannot wrap around to a real position.
    const int64_t position = int64_t{row} * m_Columns + column;
    if (position >= PositionCount())
        return -1;
    const CRect r = ThumbRect(static_cast<int>(position));
    const bool inside =
        content.x >= r.left && content.x < r.right && content.y >= r.top && content.y < r.bottom;
    return inside ? static_cast<int>(position) : -1;
}

void CPrintFrm::Layout(int clientWidth, int clientHeight) {
    m_ClientWidth = clientWidth;
    m_ClientHeight = clientHeight;
    // Remembered so that Refresh can tell when it has unchecked the button and the grid no longer
    // fits it.
    m_LaidOutInterleaved = IsInterleaved();
    const BmpDc* first = m_Questions.Size() ? m_Questions.At(0) : m_Answers.At(0);
    const CRect page = first ? first->GetRect() : CRect{};
    const double tw = m_Zoom * page.Width() / 8.0;
    const double th = m_Zoom * page.Height() / 8.0;
    // Counts columns over the full width, before a vertical bar takes its strip. With a width of
    // 1280 and thumbnails of 397.5 it is 1260 / 417.5, so 3 columns. The minimum of 1 also keeps
    // the divisions by m_Columns valid.
    m_Columns = std::max(1, static_cast<int>((clientWidth - kGap) / (kGap + tw)));
    // Rounds up: 7 positions in 3 columns give 6 / 3 + 1 = 3 rows, and 6 positions give 5 / 3 + 1
    // = 2.
    m_Rows = (PositionCount() - 1) / m_Columns + 1;
    m_ContentWidth = static_cast<int>(kGap + (kGap + tw) * m_Columns);
    m_ContentHeight = static_cast<int>(kGap + (kGap + th) * m_Rows);
    // Cached thumbnails fit one size only, so they go when the size changes; a mere resize of the
    // dialog keeps them.
    if (m_ThumbsSize != GetThumbSize()) {
        m_Thumbs.clear();
        m_ThumbsSize = GetThumbSize();
    }

    // The scroll bars take their strips only when needed, as on the page.
    const int top = m_pToolBar->height();
    const int barWidth = m_pVScroll->sizeHint().width();
    const int barHeight = m_pHScroll->sizeHint().height();
    int visibleWidth = clientWidth, visibleHeight = clientHeight;
    bool vertical = false, horizontal = false;
    if (m_ContentHeight > visibleHeight) {
        vertical = true;
        visibleWidth -= barWidth;
    }
    // Compared with what the vertical bar left over: a content width of 1272 fits 1280, but not
    // the 1263 that remain beside a bar 17 wide.
    if (m_ContentWidth > visibleWidth) {
        horizontal = true;
        visibleHeight -= barHeight;
    }
    // The horizontal bar may have taken the height that was just enough, so the vertical test is
    // repeated once.
    if (!vertical && horizontal && m_ContentHeight > visibleHeight) {
        vertical = true;
        visibleWidth -= barWidth;
    }
    visibleWidth = std::max(0, visibleWidth);
    visibleHeight = std::max(0, visibleHeight);
    m_ScrollXMax = std::max(0, m_ContentWidth - visibleWidth);
    m_ScrollYMax = std::max(0, m_ContentHeight - visibleHeight);
    // The limits may have shrunk, for example after zooming out, so the old position is pulled
    // back into them.
    ClampScroll();
    // The view starts below the toolbar; its rectangle leaves out the strips of the bars, which
    // are placed along its right and bottom edges.
    m_ViewRect = {0, top, visibleWidth, top + visibleHeight};
    m_pVScroll->setGeometry(visibleWidth, top, barWidth, visibleHeight);
    m_pVScroll->setVisible(vertical);
    m_pHScroll->setGeometry(0, top + visibleHeight, visibleWidth, barHeight);
    m_pHScroll->setVisible(horizontal);
    m_pView->setGeometry(ToQRect(m_ViewRect));
}

void CPrintFrm::LayoutAgain() {
    Layout(m_ClientWidth, m_ClientHeight);
}

void CPrintFrm::ClampScroll() {
    m_ScrollX = std::clamp(m_ScrollX, 0, m_ScrollXMax);
    m_ScrollY = std::clamp(m_ScrollY, 0, m_ScrollYMax);
}

// Handlers may store a scroll position out of range, as dragging and the wheel do, since it is
// clamped here before anything reads it.
void CPrintFrm::Refresh() {
    ClampScroll();
    GetAction(kZoomIn)->setEnabled(m_Zoom < kMaxZoom);
    GetAction(kZoomReset)->setEnabled(m_Zoom != 8);
    GetAction(kZoomOut)->setEnabled(m_Zoom > kMinZoom);
    for (auto [id, pages] : {std::pair<int, BmpDcArray*>{kQuestions, &m_Questions},
                             std::pair<int, BmpDcArray*>{kAnswers, &m_Answers}}) {
        QAction* action = GetAction(id);
        action->setEnabled(pages->Size() > 0);
        // The button is checked as long as one page of its list is picked, so unpicking the last
        // one by a click also unchecks it. An empty list keeps its check mark and is only
        // disabled.
        if (pages->Size() > 0)
            action->setChecked(AnyToPrint(*pages));
    }
    QAction* interleave = GetAction(kInterleave);
    // Interleaving needs a picked page in both lists; when one side has none left, the button is
    // released and disabled.
    const bool both = AnyToPrint(m_Questions) && AnyToPrint(m_Answers);
    if (!both)
        interleave->setChecked(false);
    interleave->setEnabled(both);
    // A grid laid out interleaved follows the button when it was unchecked here.
    if (m_LaidOutInterleaved != IsInterleaved()) {
        // Has to come before the bars are set, because a new arrangement changes the content size
        // and the limits.
        Layout(m_ClientWidth, m_ClientHeight);
        ClampScroll();
    }
    m_pVScroll->SetScrollInfo(m_ContentHeight, m_ViewRect.Height(), m_ScrollY);
    m_pHScroll->SetScrollInfo(m_ContentWidth, m_ViewRect.Width(), m_ScrollX);
    m_pView->update();
}

// A step past either limit stays there: 16 + 1 becomes 16. The scroll position is kept in pixels,
// not scaled with the zoom, and then clamped to the new limits.
void CPrintFrm::SetZoom(int zoom) {
    m_Zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    LayoutAgain();
    Refresh();
}

// Commands and input

void CPrintFrm::OnCommand(int id) {
    switch (id) {
        case kZoomIn:
            SetZoom(m_Zoom + 1);
            break;
        case kZoomReset:
            SetZoom(8);
            break;
        case kZoomOut:
            SetZoom(m_Zoom - 1);
            break;
        case kQuestions:
            // Qt switches a checkable action before it emits triggered, so isChecked already gives
            // the new state here. The whole list takes it, which replaces picks made by single
            // clicks.
            SetAll(m_Questions,
                   GetAction(kQuestions)->isChecked() ? kQuestionPrint : kQuestionSkip);
            Refresh();
            break;
        case kAnswers:
            SetAll(m_Answers, GetAction(kAnswers)->isChecked() ? kAnswerPrint : kAnswerSkip);
            Refresh();
            break;
        case kInterleave:
            // Lays out first, as the number of positions may change: 3 questions and 1 answer go
            // from 4 to 6.
            LayoutAgain();
            Refresh();
            break;
        case kLabels:
            break;  // read when printing
        case kPrint:
            Print();
            break;
        case kClose:
            reject();
            break;
        default:
            break;
    }
}

void CPrintFrm::OnViewPress(CPoint point) {
    m_bPressed = true;
    m_bDragged = false;
    m_PressView = point;
    // The content point is fixed at the press. Dragging keeps it under the pointer, and the
    // release looks up the page from it.
    m_PressContent = {point.x + m_ScrollX, point.y + m_ScrollY};
}

void CPrintFrm::OnViewRelease(CPoint point) {
    if (!m_bPressed)
        return;
    m_bPressed = false;
    // One pixel of movement is enough to make the gesture a drag, and moving back to the start
    // does not undo that, because m_bDragged stays set until the next press.
    if (m_bDragged || point.x != m_PressView.x || point.y != m_PressView.y)
        return;
    // The sign of the state keeps questions and answers apart, so a toggle changes only the amount
    // and never the kind.
    if (BmpDc* page = PageAtPosition(PositionAt(m_PressContent))) {
        const int state = page->GetPrintState();
        // 1 <-> 2 and -1 <-> -2.
        page->SetPrintState(state == kQuestionSkip    ? kQuestionPrint
                            : state == kQuestionPrint ? kQuestionSkip
                            : state == kAnswerSkip    ? kAnswerPrint
                                                      : kAnswerSkip);
        Refresh();
    }
}

void CPrintFrm::OnViewDrag(CPoint point) {
    if (!m_bPressed)
        return;
    if (point.x != m_PressView.x || point.y != m_PressView.y)
        m_bDragged = true;
    // The content point under the pointer stays the pressed one.
    m_ScrollX = m_PressContent.x - point.x;
    m_ScrollY = m_PressContent.y - point.y;
    Refresh();
}

void CPrintFrm::OnWheel(int delta, bool control) {
    if (control) {
        // With Ctrl one event is one zoom step, however large its delta; a delta of 0 changes
        // nothing.
        if (delta < 0)
            SetZoom(m_Zoom - 1);
        else if (delta > 0)
            SetZoom(m_Zoom + 1);
        return;
    }
    // A positive delta moves towards the top; a usual wheel notch of 120 scrolls 120 pixels.
    m_ScrollY -= delta;
    Refresh();
}

void CPrintFrm::OnVScroll(int request, int thumb) {
    setFocus(Qt::OtherFocusReason);
    // A line is 8 pixels and a page 16 here, against 32 and 64 for the horizontal bar. The result
    // is already within the limits.
    m_ScrollY = ScrollPosition(request, m_ScrollY, m_ScrollYMax, 8, 16, thumb);
    Refresh();
}

void CPrintFrm::OnHScroll(int request, int thumb) {
    setFocus(Qt::OtherFocusReason);
    m_ScrollX = ScrollPosition(request, m_ScrollX, m_ScrollXMax, 32, 64, thumb);
    Refresh();
}

void CPrintFrm::resizeEvent(QResizeEvent*) {
    // The toolbar is placed first, because Layout reads its height for the top of the view.
    m_pToolBar->setGeometry(0, 0, width(), m_pToolBar->sizeHint().height());
    Layout(width(), std::max(0, height() - m_pToolBar->height()));
    Refresh();
}

void CPrintFrm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shows where no child lies, such as the corner between the two bars when both are visible.
    painter.fillRect(rect(), ToQColor(GetSysColor(COLOR_BTNSHADOW)));
}

// Painting

const QImage* CPrintFrm::Thumbnail(BmpDc* page) {
    auto it = m_Thumbs.find(page);
    if (it == m_Thumbs.end()) {
        const CSize size = GetThumbSize();
        auto thumb = std::make_unique<BmpDc>(m_pView, 0, 0, size.cx, size.cy);
        // Darker strokes stay readable when the page is shrunk.
        StretchToneCopy(page, thumb.get());
        it = m_Thumbs.emplace(page, std::move(thumb)).first;
    }
    return it->second->GetImage();
}

void CPrintFrm::PaintGrid(QPainter& painter, int width, int height) {
    painter.fillRect(0, 0, width, height, ToQColor(kBackColor));
    const CRect visible{m_ScrollX, m_ScrollY, m_ScrollX + width, m_ScrollY + height};
    const int count = PositionCount();
    for (int i = 0; i < count; ++i) {
        BmpDc* page = PageAtPosition(i);
        CRect r = ThumbRect(i);
        // The margin of 6 is the reach of the frame: its line is centred 4 pixels outside the
        // thumbnail and 4 wide, so it covers 2 to 6. Skipped pages also get no thumbnail, so
        // thumbnails are made only as they scroll into view.
        if (!page || r.right + 6 <= visible.left || r.left - 6 >= visible.right ||
            r.bottom + 6 <= visible.top || r.top - 6 >= visible.bottom)
            continue;
        // The visibility test works in content coordinates; from here on the rectangle is in view
        // coordinates.
        r.OffsetRect(-m_ScrollX, -m_ScrollY);
        if (const QImage* thumb = Thumbnail(page))
            painter.drawImage(r.left, r.top, *thumb);
        const int state = page->GetPrintState();
        if (state == kQuestionPrint || state == kAnswerPrint) {
            // A frame 4 pixels wide, 2 pixels outside the thumbnail.
            painter.setPen(QPen(ToQColor(state == kQuestionPrint ? kQuestionFrame : kAnswerFrame),
                                4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(r.left - 4, r.top - 4, r.Width() + 8, r.Height() + 8));
        } else {
            // Not printed: hatched with black lines 2 pixels wide every 4 pixels.
            for (int y = r.top + 2; y < r.bottom; y += 4)
                painter.fillRect(
                    QRect(r.left + 2, y, std::max(0, r.Width() - 4), std::min(2, r.bottom - y)),
                    Qt::black);
        }
    }
}

// Printing

std::vector<CPrintFrm::PrintItem> CPrintFrm::PagesToPrint() const {
    std::vector<PrintItem> items;
    int questions = 0, answers = 0;
    // The counters advance only for pages that are taken, so labels number the printout and not
    // the sheet: with questions 1 and 3 picked they read 1 and 2.
    const auto add = [&](BmpDc* page, bool answer) {
        if (!page || page->GetPrintState() != (answer ? kAnswerPrint : kQuestionPrint))
            return;
        items.push_back(
            {page, answer,
             answer ? Label(L"(答案)第 %i 页", ++answers) : Label(L"第 %i 页", ++questions)});
    };
    if (IsInterleaved()) {
        const size_t n = std::max(m_Questions.Size(), m_Answers.Size());
        for (size_t i = 0; i < n; ++i) {
            // The shorter list runs out first; add skips its null pages, so no blank paper is
            // printed for them.
            add(m_Questions.At(i), false);
            add(m_Answers.At(i), true);
        }
    } else {
        for (size_t i = 0; i < m_Questions.Size(); ++i)
            add(m_Questions.At(i), false);
        for (size_t i = 0; i < m_Answers.Size(); ++i)
            add(m_Answers.At(i), true);
    }
    return items;
}

void CPrintFrm::Print() {
    // The picks and their labels are collected once, before the dialog opens, and the page count
    // and the loop below both use this list.
    const std::vector<PrintItem> items = PagesToPrint();
    if (items.empty()) {
        plat::MessageBox(L"请先选择要打印的页面！ (单击 选择需要打印的页面)", L"打印",
                         plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    const int mode = ReadPrintMode(kPrintSettingsPath, kPrintModeGroup);

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdWString(L"Quorvex 打印"));
    QPrintDialog dialog(&printer, this);
    // A machine without a printer still prints: into a PDF file the dialog asks for.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Cancelling returns to the preview with the picks unchanged.
    if (plat::RunModal(dialog) != plat::IDOK)
        return;
    if (!printer.isValid()) {
        SendDiagnostic(kPrintSource, kPrintMethod, 842, "pPrinterDC");
        plat::MessageBox(L"获取打印机失败！", L"打印", plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    printer.setFromTo(1, static_cast<int>(items.size()));

    // Declared after the printer, so on an early return it is destroyed first, while its device
    // still exists.
    QPainter painter;
    if (!painter.begin(&printer)) {
        SendDiagnostic(kPrintSource, kPrintMethod, 862, "bPrintingOK");
        plat::MessageBox(L"打印终止！", L"打印", plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    const QRect paper(0, 0, printer.width(), printer.height());
    // Read once, so that either all pages of a run carry labels or none do.
    const bool labels = LabelsOn();
    bool ok = true;
    for (size_t d = 0; d < items.size() && ok; ++d) {
        // begin has already opened the first page, so a new one is started only from the second
        // item on: 3 items need 2 calls.
        if (d > 0 && !printer.newPage()) {
            SendDiagnostic(kPrintSource, kPrintMethod, 908, "bPrintingOK");
            ok = false;
            break;
        }
        PrintOnePage(painter, paper, items[d], mode, labels);
    }
    if (!ok) {
        printer.abort();
        // A failed run is aborted before the painter is ended, so that ending it does not complete
        // the job as if it were whole.
        painter.end();
    } else if (!painter.end()) {
        SendDiagnostic(kPrintSource, kPrintMethod, 908, "bPrintingOK");
        ok = false;
    }
    if (!ok) {
        plat::MessageBox(L"打印终止！", L"打印", plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    // Printing into a file: the painter's end does not say whether the file took every byte
    // (a full disk, a file size limit), so the file itself must end as a whole PDF ends.
    const QString file = printer.outputFileName();
    // The name is empty when a real printer was chosen, and the test is skipped. It must follow
    // the painter's end, which writes the last part of the file.
    if (!file.isEmpty() && !EndsAsPdf(file)) {
        SendDiagnostic(kPrintSource, kPrintMethod, 908, "bPrintingOK");
        plat::MessageBox(L"打印终止！文件没有写完整：\n" + file.toStdWString(), L"打印",
                         plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    plat::MessageBox(L"打印成功!", L"打印", plat::MB_OK | plat::MB_ICONINFORMATION);
    // Reached only when every step succeeded; the failure paths return before it and leave the
    // preview open for another try.
    accept();
}
