/*
 * Drives the sudoku board from clicks, keys, timers and rule texts. m_Board holds the grid, the
 * looks and the undo stack while the buttons show a copy, so the commands that edit the board call
 * Sync afterwards. m_Board.m_nFocused is shared too: cell clicks and arrow keys set it, and the
 * assist buttons read it to know where to write. Single steps run in m_Board, but a full solve is
 * requested over the bus, whose service state also decides whether the step and solve buttons are
 * enabled.
 */
#include "rules/wendak/panel/SudokuDlg.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "interfaces/BusIds.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/crindle/SudokuButton.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rules/wendak/engine/SudokuEngine.h"
#include "rules/wendak/panel/CSudokuAdvanced.h"

namespace {

constexpr std::chrono::milliseconds kAssistPeriod{30};
constexpr std::chrono::milliseconds kStatePeriod{500};

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

}  // namespace

SudokuDlg::SudokuDlg(std::wstring moduleFileName, QWidget* parent)
    : RulePanel(RULE_SUDOKU, ICON_SUDOKU, &SudokuEngineFactory, std::move(moduleFileName), parent) {
    m_Board.m_RHData.RULE_ID = RULE_SUDOKU;
    // The controls come first: Sync writes to the 81 cells and to m_pUndo, which are null until
    // BuildControls has filled them.
    BuildControls();
    Sync();
    connect(&m_timer1, &QTimer::timeout, this, [this] { OnTimer(kAssistTimer); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { OnTimer(kStateTimer); });
    m_timer1.setInterval(kAssistPeriod);
    m_timer2.setInterval(kStatePeriod);
}

// Positions are in dialog units of the panel's font, so setFont has to precede DialogUnits. The
// board cells are then sized in pixels from the two placed lines.
void SudokuDlg::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    auto button = [&](const wchar_t* text, const DialogPlace& at, int id) {
        auto* b = PlaceControl(new QPushButton(Text(text), this), du, at, id);
        b->setAutoDefault(false);
        return b;
    };
    QFrame* top = PlaceLine(this, du, {29, 8, 637, 1}, IDC_BOARD_TOP);
    QFrame* bottom = PlaceLine(this, du, {29, 212, 637, 1}, IDC_BOARD_BOTTOM);
    PlaceControl(new QGroupBox(Text(L"\u89E3\u9898\u533A"), this), du, {358, 27, 81, 85});
    // 输入辅助区
    QGroupBox* assist = PlaceControl(new QGroupBox(Text(L"\u8F93\u5165\u8F85\u52A9\u533A"), this),
                                     du, {279, 27, 62, 64}, IDC_ASSIST);
    m_pOptions = button(L"\u51FA\u9898\u9009\u9879", {448, 45, 63, 14}, IDC_OPTIONS);  // 出题选项
    m_pOptions->setEnabled(false);
    connect(m_pOptions, &QPushButton::clicked, this, [this] { OnBtnOptions(); });
    QPushButton* clear = button(L"\u6E05\u96F6", {283, 103, 56, 24}, IDC_CLEAR);
    m_pStep = button(L"\u5355\u6B65\u89E3\u9898", {372, 45, 56, 24}, IDC_STEP);
    m_pSolve = button(L"\u4E00\u952E\u89E3\u9898", {372, 77, 56, 24}, IDC_SOLVE);
    m_pUndo = button(L"\u4E0A\u4E00\u6B65", {283, 132, 56, 24}, IDC_UNDO);
    connect(clear, &QPushButton::clicked, this, [this] { OnBtnClear(); });
    connect(m_pStep, &QPushButton::clicked, this, [this] { OnBtnStep(); });
    connect(m_pSolve, &QPushButton::clicked, this, [this] { OnBtnSolve(); });
    connect(m_pUndo, &QPushButton::clicked, this, [this] { OnBtnUndo(); });

    // The board fills the height between the two lines.
    const int height = bottom->geometry().top() - top->geometry().bottom();
    // Ten pixels are kept off the height before it is split into nine rows: a height of 300 gives
    // (300 - 10) / 9 = 32, a board 288 pixels high. A very small height still gives a side of 8.
    const int side = std::max(8, (height - 10) / 9);
    for (int i = 0; i < 81; ++i) {
        auto* cell = new SudokuButton(this);
        // Index i is column + 9 * row, so cell 40 lands at column 4, row 4. The arrow-key steps of
        // 9 rely on this numbering.
        cell->setGeometry(top->geometry().left() + 5 + side * (i % 9),
                          top->geometry().bottom() + 6 + side * (i / 9), side, side);
        cell->setObjectName(QStringLiteral("cell%1").arg(i));
        cell->onActivated = [this](SudokuButton* b) { OnCellActivated(b); };
        cell->onInput = [this, i](SudokuButton*, int digit) { OnCellInput(i, digit); };
        // The filter sees a key before the button does, which lets the arrow keys move between
        // cells.
        cell->installEventFilter(this);
        m_cells[i] = cell;
    }
    const int a = height / 12;
    m_pAssist = std::make_unique<InputAssist>(this, assist->geometry().left() + 6,
                                              assist->geometry().top() + 16, a);
    for (int k = 0; k < 9; ++k)
        m_pAssist->Button(k)->onActivated = [this](SudokuButton* b) { OnCellActivated(b); };
    setFixedSize(du.Rect(0, 0, 703, 224).size());
}

void SudokuDlg::Sync() {
    for (int i = 0; i < 81; ++i) {
        const SudokuBoardData::CellLook& look = m_Board.Look(i);
        m_cells[i]->setText(Text(look.text));
        m_cells[i]->SetbkColor(look.background);
        m_cells[i]->SetFontColor(look.digit);
    }
    m_pUndo->setEnabled(!m_Board.UndoStack().empty());
}

bool SudokuDlg::LoadStr(const std::string& ruleText) {
    // Both parts load into a copy: a refused text leaves the board and its rule as they were.
    SudokuCore loaded(m_Board);
    if (!LoadRuleTextInto(ruleText, RULE_SUDOKU, loaded))
        return false;
    // Set after the load, so whatever value the text gave this field is replaced by kMaxLevel.
    loaded.m_RHData.TT.DL.m_level.m_FengMu = SudokuCore::kMaxLevel;
    // Assigning through the base reference replaces just the SudokuCore part. What SudokuBoardData
    // adds is not assigned, so ShowAll has to bring the looks up to date before Sync copies them.
    static_cast<SudokuCore&>(m_Board) = loaded;
    m_Board.ShowAll();
    Sync();
    return true;
}

// An empty string means that CheckGenerateCount refused the settings. SettingsStr builds the same
// text without that check.
std::string SudokuDlg::GenerateStr() {
    if (!CheckGenerateCount(m_Board.m_RHData))
        return std::string();
    return GenerateRuleText(m_Board, RULE_SUDOKU);
}

std::string SudokuDlg::SettingsStr() {
    return GenerateRuleText(m_Board, RULE_SUDOKU);
}

void SudokuDlg::UpdateByRunning(int running) {
    m_pSolve->setEnabled(running == 0);
}

void SudokuDlg::OnBtnClear() {
    m_Board.ClearAll();
    Sync();
}

// The state is asked again at the click, because the button reflects the last timer check. Sync
// runs whatever Step returns: a step that writes no digit can still put candidate lists into the
// cells.
void SudokuDlg::OnBtnStep() {
    if (SendTivolkMsg<MSG_SERVICE_STATE>() == kSolveRefused)
        return;
    m_Board.Step();
    Sync();
}

void SudokuDlg::OnBtnSolve() {
    // The type is changed just for the length of the send, so a rule text requested during it is
    // built with kAllAnswers. Putting the old value back keeps later texts on the board's own
    // type.
    const int mode = m_Board.m_nGenerateType;
    m_Board.m_nGenerateType = SudokuCore::kAllAnswers;
    SendTivolkMsg<MSG_RULE_GENERATE>();
    m_Board.m_nGenerateType = mode;
}

void SudokuDlg::OnBtnUndo() {
    m_Board.Undo();
    Sync();
}

void SudokuDlg::OnCellInput(int idx, int digit) {
    m_Board.SetCell(idx, digit);
    Sync();
}

// Keyboard focus, m_nFocused and the digits marked on the assist buttons move together, so a later
// assist click writes into the cell the user moved to. An index outside 0..80 is ignored.
void SudokuDlg::MoveFocus(int idx) {
    if (idx < 0 || idx >= 81)
        return;
    m_cells[idx]->setFocus(Qt::OtherFocusReason);
    m_Board.m_nFocused = idx;
    m_pAssist->Paint(m_Board.m_Ori.UsedDigits(idx));
}

void SudokuDlg::OnCellActivated(SudokuButton* button) {
    const int k = m_pAssist->IndexOf(button);
    if (k >= 0) {
        const int focused = m_Board.m_nFocused;
        // The third assist button has k = 2 and writes 2 + 1 = 3. With no valid focused cell the
        // click does nothing.
        if (focused >= 0 && focused < 81)
            OnCellInput(focused, k + 1);
        return;
    }
    for (int i = 0; i < 81; ++i) {
        if (m_cells[i] == button) {
            m_Board.m_nFocused = i;
            m_pAssist->Paint(m_Board.m_Ori.UsedDigits(i));
            return;
        }
    }
    m_pAssist->Paint(0);
}

// Asks Qt for the real keyboard focus, unlike m_nFocused, which this class does not reset when the
// focus leaves the board.
int SudokuDlg::FocusedCell() const {
    for (int i = 0; i < 81; ++i)
        if (m_cells[i]->hasFocus())
            return i;
    return 81;
}

bool SudokuDlg::TimerRunning(int id) const {
    return (id == kAssistTimer ? m_timer1 : m_timer2).isActive();
}

void SudokuDlg::OnTimer(int id) {
    if (id == kAssistTimer) {
        m_pAssist->Tick(FocusedCell());
        // Once the area rests the timer stops itself; the next focus change seen by eventFilter
        // starts it again.
        if (m_pAssist->Resting(FocusedCell()))
            m_timer1.stop();
    } else if (id == kStateTimer) {
        const bool allowed = BusDispatch<MSG_SERVICE_STATE>(GetTivolkPtr()) != kSolveRefused;
        m_pStep->setEnabled(allowed);
        m_pSolve->setEnabled(allowed);
        m_pUndo->setEnabled(!m_Board.UndoStack().empty());
    }
}

void SudokuDlg::OnBtnOptions() {
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
    const ExchangeResourceHandle resources(m_strModule);
    CSudokuAdvanced dialog(this);
    plat::RunModal(dialog);
}

bool SudokuDlg::MoveFocusBy(int step) {
    const int focused = m_Board.m_nFocused;
    if (focused < 0 || focused >= 81)
        return false;
    // A negative sum leaves a negative remainder in C++, hence the + 81. Up from cell 3 gives -6,
    // then 75, the same column in the last row; right from cell 8 gives 9, the start of the next
    // row.
    MoveFocus(((focused + step) % 81 + 81) % 81);
    return true;
}

void SudokuDlg::keyPressEvent(QKeyEvent* event) {
    // Return and Escape never close or confirm the panel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void SudokuDlg::showEvent(QShowEvent* event) {
    RulePanel::showEvent(event);
    OnTimer(kStateTimer);
    m_timer2.start();
}

void SudokuDlg::hideEvent(QHideEvent* event) {
    m_timer2.stop();
    RulePanel::hideEvent(event);
}

// Calling start() on a running QTimer would restart its interval, hence the isActive check. An
// arrow key that moved the focus is consumed with true, so the button does not handle it as well;
// if m_nFocused names no cell, the key goes on to the button.
bool SudokuDlg::eventFilter(QObject* watched, QEvent* event) {
    // A board cell's focus coming or going sets the assist area moving.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        !m_timer1.isActive())
        m_timer1.start();
    if (event->type() == QEvent::KeyPress) {
        static const std::pair<int, int> kSteps[] = {
            {Qt::Key_Left, -1}, {Qt::Key_Up, -9}, {Qt::Key_Right, 1}, {Qt::Key_Down, 9}};
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (const auto& [k, step] : kSteps)
            if (key == k && MoveFocusBy(step))
                return true;
    }
    return QWidget::eventFilter(watched, event);
}
