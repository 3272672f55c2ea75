#pragma once
// CZYLSRow: the row window (dialog 8044) of one positive rational row (ZYLSCoreRow) inside the
// rule dialog that holds it: the enable box, the count (1 to 10), the left operand, the
// operation (＋ － × ÷), the right operand and the value, in one line.
//
// The operand buttons show the operand's range in their first cell and, in the second,
// "[默认限定]" while the intermediate values follow the final value, else the intermediate
// range; the value button shows "[默认限定]" or the value range. A click opens CLumdarDlg in
// mode 1, 2 or 3 through the modal runner (platform/runtime/ModalDialog.h); the row changes
// only when the dialog is not cancelled. Clearing the enable box disables the count, the
// operand buttons and the operation list. "删除" and "克隆" ask the parent to remove the row or
// add a copy of it (kRowRemoveEvent, kRowCopyEvent of rulecommon/interface/RowMessage.h).
// Enter and Escape never end the row.
//
// Use: construct with the rule dialog as parent, Init with the row, place and show it (its
// size is fixed: 378 x 41 dialog units); Generate gives the row as edited.
//
// User-interface thread only.
#include <QWidget>

#include "rulerows/lumdar/LumdarApi.h"
#include "rulerows/lumdar_rows/ZYLSCoreRow.h"

class CXButton;
class QCheckBox;
class QComboBox;
class QSpinBox;

class LUMDAR_API CZYLSRow : public QWidget {
public:
    enum { IDD = 8044 };
    enum Control : int {
        IDC_ENABLED = 8000,
        IDC_COUNT = 8084,
        IDC_LEFT = 8064,
        IDC_RIGHT = 8065,
        IDC_VALUE = 8066,
        IDC_OPERATION = 8067,
        IDC_REMOVE = 8048,
        IDC_CLONE = 8049,
    };

    explicit CZYLSRow(QWidget* parent = nullptr);
    ~CZYLSRow() override;

    void Init(const ZYLSCoreRow& row);
    void Generate(ZYLSCoreRow& row) const;

    void OnCbnSelchangeComboOpe();
    void OnCheckEnableRow();
    // Edits the operand of the mode (1 left, 2 right, 3 value) with CLumdarDlg.
    void OnOperandButton(int mode);
    void OnBnClickedButtonDel();
    void OnBnClickedButtonClone();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void UpdateControls();
    void UpdateButtonText();

    ZYLSCoreRow m_row;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_count = nullptr;
    QComboBox* m_operation = nullptr;
    CXButton* m_left = nullptr;
    CXButton* m_right = nullptr;
    CXButton* m_value = nullptr;
};
