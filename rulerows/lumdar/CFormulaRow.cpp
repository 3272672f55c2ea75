/*
 * Holds its own copy of one formula variable and keeps the letter and the button in step with it.
 * Init and Generate copy the row in and out, and a click passes it through the condition dialog
 * and back. The copy and its display are separate steps, so a change to the row must be followed
 * by UpdateButtonText.
 */
#include "rulerows/lumdar/CFormulaRow.h"

#include <QKeyEvent>
#include <QLabel>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/lumdar/CZYLSConditionDlg.h"
#include "rulerows/lumdar/FormulaRowDraw.h"
#include "rulerows/lumdar/LumdarControls.h"
#include "rulerows/xbutton/CXButton.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kRowWidth = 350;
constexpr int kRowHeight = 20;

}  // namespace

CFormulaRow::CFormulaRow(QWidget* parent) : QWidget(parent) {
    setFont(DialogFont());
    const DialogUnits du(font());
    PlaceControl(new QLabel(Text(L"\u6761\u4EF6\u8BBE\u5B9A\uFF1A"), this), du,  // 条件设定：
                 Place{4, 6, 44, 8});
    m_letter =
        PlaceControl(new QLabel(QStringLiteral("A"), this), du, Place{50, 6, 10, 8}, IDC_LETTER);
    m_button = PlaceControl(new CXButton(this), du, Place{62, 2, 284, 16}, IDC_RELATION);
    connect(m_button, &CXButton::clicked, this, [this] { OnBnClickedButtonRelation(); });
    setFixedSize(du.X(kRowWidth), du.Y(kRowHeight));
    UpdateButtonText();
}

CFormulaRow::~CFormulaRow() = default;

void CFormulaRow::Init(const FormulaCoreRow& row) {
    // Copying a row can throw an int; it becomes a notice here and does not reach the caller.
    try {
        m_row = row;
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
}

void CFormulaRow::Generate(FormulaCoreRow& row) const {
    try {
        row = m_row;
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
}

void CFormulaRow::UpdateButtonText() {
    m_letter->setText(Text(std::wstring(1, m_row.m_letter)));
    m_button->SetDraw(std::make_unique<FormulaRowDraw>(m_row), 0, 0, m_row.Label());
    m_button->update();
}

void CFormulaRow::OnBnClickedButtonRelation() {
    CZYLSConditionDlg dlg(this);
    dlg.Init(m_row);
    // Returning before Generate leaves the row, its display and the parent untouched.
    if (plat::RunModal(dlg) == plat::IDCANCEL)
        return;
    dlg.Generate(m_row);
    UpdateButtonText();
    // Comes last, so that the row is already up to date when the parent handles the message.
    PostRowEdited(this);
}

void CFormulaRow::keyPressEvent(QKeyEvent* event) {
    // Accepting the key stops it here; passed on to the parent dialog, Enter could press its
    // default button and Escape close it.
    if (lumdar::IsEnterOrEscape(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
