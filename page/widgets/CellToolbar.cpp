/*
 * Builds a floating bar that edits the formatting resource behind a page's active cell, and keeps
 * the bar's place and button states in step with that cell. User actions arrive as Qt signals and
 * end in a command method, which looks up the active block and resource afresh, writes the value
 * and has the block laid out again. Update runs the other way, copying that state into the
 * controls without setting off the commands. The lock flag links the two: it stops Update from
 * moving the bar, and dragging sets it. The host is held by plain pointer and must outlive the
 * bar.
 */
#include "page/widgets/CellToolbar.h"

#include <QAction>
#include <QFontDatabase>
#include <QIcon>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cwchar>

#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/output/PageStrings.h"
#include "page/paint/CellResource.h"
#include "page/widgets/CellEdit.h"
#include "page/widgets/PageHost.h"
#include "platform/crindle/AutoWidthComboBox.h"

namespace {

// One menu command and the alignment it stands for. The value is one horizontal flag plus one
// vertical flag: left with middle is 1 + 32 = 33. Both lookups and the menu read this one table,
// so a new entry needs no other change as long as its id and value are unique.
struct AlignmentItem {
    int id;
    const wchar_t* text;
    int value;
};

// The alignment menu: horizontal 1 left, 4 centre, 2 right; vertical 8 top, 32 middle,
// 16 bottom.
constexpr AlignmentItem kAlignments[] = {
    {34825, L"左 上", 9},  {34826, L"左 中", 33}, {34827, L"左 下", 17},
    {34828, L"中 上", 12}, {34829, L"中 中", 36}, {34830, L"中 下", 20},
    {34831, L"右 上", 10}, {34832, L"右 中", 34}, {34833, L"右 下", 18},
};

// The buttons' pictures: names of the freedesktop icon theme (breeze as the fallback theme).
struct ButtonIcon {
    int id;
    const char* name;
};
constexpr ButtonIcon kButtonIcons[] = {
    {CellToolbar::kBold, "format-text-bold"},
    {CellToolbar::kItalic, "format-text-italic"},
    {CellToolbar::kUnderline, "format-text-underline"},
    {CellToolbar::kShowIndex, "format-list-ordered"},
    {CellToolbar::kSpacing, "format-line-spacing-normal"},
    {CellToolbar::kColumns, "view-file-columns"},
    {CellToolbar::kAlignment, "format-justify-center"},
    {CellToolbar::kShuffle, "media-playlist-shuffle"},
    {CellToolbar::kShowAnswers, "view-visible"},
    {CellToolbar::kLock, "object-locked"},
};

// An id without a table entry gives an empty icon, and the button then falls back to its text.
QIcon ButtonIconOf(int id) {
    for (const ButtonIcon& icon : kButtonIcons) {
        if (icon.id == id)
            return QIcon::fromTheme(QString::fromLatin1(icon.name));
    }
    return {};
}

// The first line of a button's string: its text.
QString ButtonText(int id) {
    // Without a line break find returns npos, and substr then keeps the whole string.
    const std::wstring text = LoadPageString(id);
    return QString::fromStdWString(text.substr(0, text.find(L'\n')));
}

plat::MenuItem Item(int id, const std::wstring& text, bool checked) {
    plat::MenuItem item;
    item.id = id;
    item.text = text;
    item.checked = checked;
    return item;
}

}  // namespace

CellToolbar::CellToolbar(iPageHost* host) : QFrame(host->ControlWindow()), m_pControl(host) {
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 1, 2, 2);
    layout->setSpacing(0);
    for (QToolBar*& row : m_pRows) {
        row = new QToolBar(this);
        row->setMovable(false);
        row->setFloatable(false);
        // Pictures only (a button whose picture is missing shows its text); the text is the
        // tool tip's too.
        row->setToolButtonStyle(Qt::ToolButtonIconOnly);
        row->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(row);
    }

    // Row 1: the font boxes, then the style switches.
    m_pFontName = new AutoWidthComboBox(m_pRows[0]);
    // The object names spell out kFontNameBox and kFontSizeBox as text, so they have to change
    // together with those constants.
    m_pFontName->setObjectName("104");
    for (const QString& family : QFontDatabase::families())
        m_pFontName->addItem(family);
    m_pFontName->setMinimumContentsLength(8);
    m_pFontSize = new AutoWidthComboBox(m_pRows[0]);
    m_pFontSize->setObjectName("105");
    // Items are added in index order, so an item's position is the font size index itself.
    // OnFontSize and Update rely on that and do no conversion.
    for (int i = 0; i < kFontSizes; ++i)
        m_pFontSize->addItem(QString::fromStdWString(FontSizeText(i)));
    for (AutoWidthComboBox* box : {m_pFontName, m_pFontSize}) {
        box->setFocusPolicy(Qt::NoFocus);
        box->SetExtendedUI(true);
    }
    QAction* fontName = m_pRows[0]->addWidget(m_pFontName);
    QAction* fontSize = m_pRows[0]->addWidget(m_pFontSize);
    // The unary plus turns the enumerators into plain int, so that setData stores an int and not a
    // value of the unnamed enum type.
    for (auto [action, id] : {std::pair{fontName, +kFontName}, std::pair{fontSize, +kFontSize}}) {
        action->setData(id);
        action->setToolTip(QString::fromStdWString(PageToolTipText(id)));
        m_Actions[id] = action;
    }
    // A widget placed in a tool bar does not take over the tool tip of its action, so the boxes
    // get it separately.
    m_pFontName->setToolTip(fontName->toolTip());
    m_pFontSize->setToolTip(fontSize->toolTip());
    // The activated signal comes only from a choice by the user. Update can therefore call
    // setCurrentIndex without writing the value back and laying the block out again.
    connect(m_pFontName, &QComboBox::activated, this,
            [this](int index) { OnFontName(m_pFontName->itemText(index).toStdWString()); });
    connect(m_pFontSize, &QComboBox::activated, this, [this](int index) { OnFontSize(index); });
    m_pRows[0]->addSeparator();
    for (int id : {kBold, kItalic, kUnderline, kShowIndex})
        AddButton(m_pRows[0], id, true);

    // Row 2: the drop-down menus, the shuffle, the questions/answers switch and the lock.
    // The drop-down buttons show their picture with the text and its arrow beside it.
    for (int id : {kSpacing, kColumns, kAlignment}) {
        QAction* action = AddButton(m_pRows[1], id, false);
        action->setText(action->text() + QString::fromUtf8(" \u25BE"));
        // The row's icon-only style was passed to its buttons when they were made, so the
        // exception is set on the button itself.
        if (auto* button = qobject_cast<QToolButton*>(m_pRows[1]->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_pRows[1]->addSeparator();
    AddButton(m_pRows[1], kShuffle, false);
    m_pRows[1]->addSeparator();
    AddButton(m_pRows[1], kShowAnswers, true);
    m_pRows[1]->addSeparator();
    // Matches the initial value of m_bLocked. setChecked does not emit triggered, so OnCheckButton
    // does not run during construction.
    AddButton(m_pRows[1], kLock, true)->setChecked(true);

    for (QToolBar* row : m_pRows) {
        // Runs after the buttons exist, and the recursive search also reaches the extension button
        // that each tool bar makes for itself.
        for (QToolButton* button : row->findChildren<QToolButton*>())
            button->setFocusPolicy(Qt::NoFocus);
    }
    adjustSize();
    const QSize size = sizeHint();
    // Update adds the same 5 pixels to the width when it works out the natural size; keep the two
    // in step.
    resize(size.width() + 5, size.height() + 3);
    move(kStartPlace.x, kStartPlace.y);
    hide();
}

CellToolbar::~CellToolbar() = default;

// The kind of button decides its handler: check buttons share OnCheckButton, which reads them all
// together, the shuffle has its own, and any other id is taken for a drop-down. An id that has no
// menu then does nothing, as DropDownItems returns an empty list.
QAction* CellToolbar::AddButton(QToolBar* row, int id, bool checkable) {
    QAction* action = row->addAction(ButtonIconOf(id), ButtonText(id));
    action->setData(id);
    action->setToolTip(QString::fromStdWString(PageToolTipText(id)));
    action->setCheckable(checkable);
    m_Actions[id] = action;
    if (checkable) {
        connect(action, &QAction::triggered, this, [this] { OnCheckButton(); });
    } else if (id == kShuffle) {
        connect(action, &QAction::triggered, this, [this] { OnShuffle(); });
    } else {
        connect(action, &QAction::triggered, this, [this, id] { OnDropDown(id); });
    }
    return action;
}

QAction* CellToolbar::GetAction(int id) const {
    // Uses find and not the index operator, which would insert a null action for an unknown id.
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

void CellToolbar::SetChecked(int id, bool checked) {
    if (QAction* action = GetAction(id))
        action->setChecked(checked);
}

void CellToolbar::SetEnabled(int id, bool enabled) {
    if (QAction* action = GetAction(id))
        action->setEnabled(enabled);
}

// Right and bottom are exclusive, unlike QRect::right(). A bar at x 12 that is 200 wide gives
// right = 212, where QRect::right() would say 211.
CRect CellToolbar::GetBarRect() const {
    const QRect r = geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int CellToolbar::AlignmentOfCommand(int id) {
    for (const AlignmentItem& item : kAlignments) {
        if (item.id == id)
            return item.value;
    }
    return -1;
}

// A value that is not in the table falls back to the first command, so the menu still has a
// checked item: 36 gives 34829, while 0 gives 34825.
int CellToolbar::CommandOfAlignment(int value) {
    for (const AlignmentItem& item : kAlignments) {
        if (item.value == value)
            return item.id;
    }
    return kAlignFirst;
}

std::wstring CellToolbar::FontSizeText(int index) {
    wchar_t text[32];
    std::swprintf(text, 32, index == 0 ? L"字号 %d 自动" : L"字号 %d", index);
    return text;
}

// The out parameters are written even when the result is null, and the block can then be set while
// the cell is not. Callers therefore test the returned resource, not the block.
CellResource* CellToolbar::ActiveResource(CellDataOneSet** blockOut, CellBaseData** cellOut) {
    PageData& page = m_pControl->GetPageData();
    CellDataOneSet* block = page.GetActiveBlock();
    CellBaseData* cell = block ? block->GetActiveCell_OS() : nullptr;
    if (blockOut)
        *blockOut = block;
    if (cellOut)
        *cellOut = cell;
    if (!cell)
        return nullptr;
    return block->IsTitleCell_OS(cell) ? block->GetTitleRes_OS() : block->GetDataRes_OS();
}

void CellToolbar::Update() {
    CellDataOneSet* block = nullptr;
    CellBaseData* cell = nullptr;
    CellResource* res = ActiveResource(&block, &cell);
    const CellEdit* edit = m_pControl->GetCellEdit();
    if (!res || (edit && edit->IsOpen()) || m_pControl->ScreenMode() == iPageControl::kExercise) {
        hide();
        return;
    }
    PageData& page = m_pControl->GetPageData();
    // If either rectangle cannot be had, the bar stays where it was but is still refreshed and
    // shown.
    if (!m_bLocked) {
        CRect doc, cellRect;
        if (page.GetBlockDocRect(block, doc) && block->GetCellDrawRectFromPtr_OS(cell, cellRect)) {
            const CRect view = page.DocToView(doc);
            const CRect& origin = m_pControl->GetViewRect();
            // The cell's rectangle is relative to its block, the block's to the view, and the
            // view's origin to the control, so the three are added. With tops of 40, 100 and 30
            // and a bar 60 high, y is 170 - 70 = 100.
            move(origin.left + view.left + cellRect.left,
                 origin.top + view.top + cellRect.top - (height() + 10));
        }
    }
    // The bar ends at the control's right edge; rows that do not fit then show their
    // extension buttons.
    if (const QWidget* control = parentWidget()) {
        const int natural = sizeHint().width() + 5;
        // A bar that starts left of the control gains no extra room, hence the max with 0.
        const int room = control->width() - std::max(0, x());
        // The inner min keeps the lower bound from exceeding the upper one, which std::clamp
        // requires. With a natural width of 405 and a smaller minimum of 60, room for 288 gives
        // 288 and room for 500 gives 405.
        resize(std::clamp(room, std::min(natural, minimumSizeHint().width()), natural), height());
    }

    // A face that is not in the list gives -1, which leaves the box without a selection.
    const int face = m_pFontName->findText(QString::fromStdWString(res->GetFontName()));
    m_pFontName->setCurrentIndex(face);
    // Clamps only what the box shows; the size in the resource is not changed.
    m_pFontSize->setCurrentIndex(std::clamp(res->GetFontSize(), 0, kFontSizes - 1));
    SetChecked(kBold, res->GetBold() != 0);
    SetChecked(kItalic, res->GetItalic() != 0);
    SetChecked(kUnderline, res->GetUnderline() != 0);
    SetChecked(kShowIndex, block->GetShowIdx_OS() != 0);
    // The button means answers while the block's flag means questions, so the state is inverted
    // here and inverted back in OnCheckButton.
    SetChecked(kShowAnswers, block->GetShowTimu_OS() == 0);
    SetChecked(kLock, m_bLocked);
    const bool titleBlock = block == page.GetAllSet().GetTitleBlock();
    SetEnabled(kShuffle, !titleBlock);
    SetEnabled(kShowIndex, !titleBlock);
    SetEnabled(kColumns, !block->IsTitleCell_OS(cell));

    // On top of the page's windows, without taking the focus from the view.
    raise();
    show();
}

// The block must not be null; the commands call this only after their lookup has succeeded.
void CellToolbar::Relayout(CellDataOneSet* block) {
    // Lays the block out where it stands; the page updates this bar and the control.
    block->RelayoutInPage_OS();
}

void CellToolbar::OnFontName(const std::wstring& face) {
    CellDataOneSet* block = nullptr;
    if (CellResource* res = ActiveResource(&block)) {
        // The resource belongs to the block and not to the single cell, so the new face also
        // reaches the other cells that use it. That is why the whole block is laid out again.
        res->SetFontName(face);
        Relayout(block);
    }
}

void CellToolbar::OnFontSize(int index) {
    CellDataOneSet* block = nullptr;
    CellResource* res = ActiveResource(&block);
    if (!res || index < 0 || index >= kFontSizes)
        return;
    res->SetFontSize(index);
    Relayout(block);
}

// Writes back the state of all the check buttons, not just the one pressed. Those not pressed
// still hold what Update last read from the same block, so their values stay as they were.
void CellToolbar::OnCheckButton() {
    const auto checked = [this](int id) {
        QAction* action = GetAction(id);
        return action && action->isChecked();
    };
    // Taken before the resource is looked up, so the lock can be switched even without an active
    // cell.
    m_bLocked = checked(kLock);
    CellDataOneSet* block = nullptr;
    CellResource* res = ActiveResource(&block);
    if (!res)
        return;
    // Each of these marks the font for re-creation.
    res->SetBold(checked(kBold) ? 1 : 0);
    res->SetItalic(checked(kItalic) ? 1 : 0);
    res->SetUnderline(checked(kUnderline) ? 1 : 0);
    block->ShowIdx_OS(checked(kShowIndex) ? 1 : 0);
    block->ShowTimu_OS(checked(kShowAnswers) ? 0 : 1);
    Relayout(block);
}

void CellToolbar::OnShuffle() {
    CellDataOneSet* block = m_pControl->GetPageData().GetActiveBlock();
    // Shuffling needs a block but no cell resource, so the block is fetched directly, and one that
    // is not a data block, such as the title block, is left alone.
    if (!m_pControl->GetPageData().GetAllSet().IsDataBlock(block))
        return;
    block->RandOrder_OS();
    Relayout(block);
}

void CellToolbar::OnMenuCommand(int id) {
    CellDataOneSet* block = nullptr;
    CellResource* res = ActiveResource(&block);
    if (!res)
        return;
    // The ranges do not overlap, and the offset in a range is the value: 34803 gives row spacing
    // 4, 34815 gives 3 columns. Alignment goes through the table, whose -1 leads to the return
    // before any layout.
    if (id >= kSpacingFirst && id <= kSpacingLast)
        res->SetRowSpacing(id - kSpacingFirst);
    else if (id >= kColumnsFirst && id <= kColumnsLast)
        res->SetColsPerLine(static_cast<unsigned>(id - kColumnsFirst));
    else if (const int value = AlignmentOfCommand(id); value >= 0)
        res->SetTextAlignment(static_cast<uint16_t>(value));
    else
        return;
    Relayout(block);
}

plat::MenuItems CellToolbar::DropDownItems(int buttonId) {
    plat::MenuItems items;
    CellResource* res = ActiveResource();
    if (!res)
        return items;
    switch (buttonId) {
        case kSpacing:
            for (int id = kSpacingFirst; id <= kSpacingLast; ++id) {
                // The offset serves as both label and value. A resource value outside the range
                // leaves no item checked, unlike the alignment menu with its fallback.
                const int n = id - kSpacingFirst;
                items.push_back(Item(id,
                                     n == 0 ? L"行间距 0(自动)" : L"行间距 " + std::to_wstring(n),
                                     n == res->GetRowSpacing()));
            }
            break;
        case kColumns:
            for (int id = kColumnsFirst; id <= kColumnsLast; ++id) {
                const int n = id - kColumnsFirst;
                items.push_back(Item(id, n == 0 ? L"0(自动)" : std::to_wstring(n) + L" 列",
                                     n == res->GetColsPerLine()));
            }
            break;
        case kAlignment: {
            const int current = CommandOfAlignment(res->GetTextAlignment());
            for (const AlignmentItem& item : kAlignments)
                items.push_back(Item(item.id, item.text, item.id == current));
            break;
        }
        default:
            break;
    }
    return items;
}

void CellToolbar::OnDropDown(int buttonId) {
    const plat::MenuItems items = DropDownItems(buttonId);
    if (items.empty())
        return;
    // The bar's own corner serves if no row holds the button; widgetForAction returns null for the
    // row without it.
    QPoint corner = mapToGlobal(QPoint(0, height()));
    if (QAction* action = GetAction(buttonId)) {
        for (QToolBar* row : m_pRows) {
            if (QWidget* button = row->widgetForAction(action))
                corner = button->mapToGlobal(button->rect().bottomLeft());
        }
    }
    // A result of 0 runs nothing. OnMenuCommand looks up the active cell again, so nothing fetched
    // before the menu opened is used after it closes.
    if (const int id = plat::TrackPopupMenu(items, corner.x(), corner.y()))
        OnMenuCommand(id);
}

// Dragging

CPoint CellToolbar::ToControl(const QPointF& globalPoint) const {
    // Drag points are measured in the control, which stays still, because the bar's own
    // coordinates shift with every move.
    const QPoint p = m_pControl->ControlWindow()->mapFromGlobal(globalPoint.toPoint());
    return {p.x(), p.y()};
}

void CellToolbar::OnLButtonDown(CPoint point) {
    m_bDragging = true;
    m_PressPoint = point;
    m_PressRect = GetBarRect();  // the press grabs the mouse until the release
}

void CellToolbar::OnMouseMove(CPoint point, bool leftDown) {
    if (!m_bDragging || !leftDown)
        return;
    // Set on movement and not on the press, so a mere click leaves the lock as it was. Without it
    // the next Update could pull the bar back to the cell.
    m_bLocked = true;
    SetChecked(kLock, true);
    setCursor(Qt::SizeAllCursor);
    // Works from the press and not from the last move, so no error builds up. Pressed at (50, 20)
    // with the bar at (12, 12), a pointer at (80, 25) puts the bar at (42, 17).
    move(m_PressRect.left + point.x - m_PressPoint.x, m_PressRect.top + point.y - m_PressPoint.y);
}

void CellToolbar::OnLButtonUp(CPoint) {
    if (!m_bDragging)
        return;
    m_bDragging = false;
    unsetCursor();
}

void CellToolbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(ToControl(event->globalPosition()));
    // An accepted event does not go on to the parent control.
    event->accept();
}

void CellToolbar::mouseMoveEvent(QMouseEvent* event) {
    // Reads buttons(), the buttons held down, since button() reports none for a move.
    OnMouseMove(ToControl(event->globalPosition()), (event->buttons() & Qt::LeftButton) != 0);
    event->accept();
}

void CellToolbar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(ToControl(event->globalPosition()));
    event->accept();
}
