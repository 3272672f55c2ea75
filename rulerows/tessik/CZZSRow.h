#pragma once
// CZZSRow: the row window (dialog 8045) that edits one operation row of an integer rule
// (ZZSCoreRow, rulerows/intcore/ZZSCoreRow.h) inside the rule dialog that holds it.
//
// It shows the row's operation (the name on its "in use" box, the symbol between the
// operands), its step count (0 to 10), and its five ranges on buttons with their texts: on the
// first line the ranges of plain-number operands and the result (DL, DR, MV), on the second
// those of subexpression operands (ML, MR). Beside each range a box "默认" is its flag A: the
// range follows the rule's final-result range (SetFinalRange), and while the box is checked
// its button is disabled and shows that range as a run takes it (ZZSCoreRow::FollowFinalRange:
// a ÷ row's divisor never starts at 0); the row's own range is kept for when the box is
// cleared. A range button opens CZSUnitDlg on the range, in mode 6 for the divisor ranges of a
// ÷ row and in mode 4 otherwise, through the modal runner (platform/runtime/ModalDialog.h); the
// range changes only when the editor is not cancelled.
//
// The buttons "删除" and "复制" ask the parent to remove the row or to add a copy of it
// (kRowRemoveEvent, kRowCopyEvent of rulecommon/RowMessage.h, carrying this window; see there
// how a receiver deletes the row).
//
// Use: construct with the rule dialog as parent, Init with the row, then place and show it (its
// size is fixed: 474 x 30 dialog units). Generate gives the row as edited. Columns, in dialog
// units from the row's left edge, for the rule dialog's column heads: step count 40, left
// operand 90, right operand 214, result 338.
//
// User-interface thread only.
#include <QWidget>

#include "rulerows/intcore/ZZSCoreRow.h"
#include "rulerows/tessik/TessikApi.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TESSIK_API CZZSRow : public QWidget {
public:
    enum { IDD = 8045 };
    // Control ids. The range buttons and their boxes follow the order DL, ML, DR, MR, MV.
    enum Control : int {
        IDC_ENABLED = 8000,
        IDC_COUNT = 8002,
        IDC_RANGE_FIRST = 8020,   // DL 8020, ML 8021, DR 8022, MR 8023, MV 8024
        IDC_FOLLOW_FIRST = 8030,  // their flags A: 8030 to 8034
        IDC_COPY = 8047,
        IDC_REMOVE = 8048,
    };
    // The ranges of a row, in control order.
    enum Slot : int { kDL, kML, kDR, kMR, kMV, kSlots };
    static constexpr int RangeButtonId(Slot slot) { return IDC_RANGE_FIRST + int{slot}; }
    static constexpr int FollowBoxId(Slot slot) { return IDC_FOLLOW_FIRST + int{slot}; }

    // The window's size in dialog units of the rule dialogs' font.
    static constexpr int kWidthUnits = 474;
    static constexpr int kHeightUnits = 30;

    explicit CZZSRow(QWidget* parent);
    ~CZZSRow() override;

    // Shows the row.
    void Init(const ZZSCoreRow& row);
    // The rule's final-result range, which the ranges with "默认" checked follow ([0, 100]
    // until the rule dialog gives one).
    void SetFinalRange(const ZSRange& finalRange);
    // The row as shown: the operation and ranges held, the count, the enabled flag and the five
    // flags A read from the controls.
    void Generate(ZZSCoreRow& row) const;

    // Edits the range of the slot with CZSUnitDlg.
    void OnRangeButton(Slot slot);
    // The editor's mode for the range of the slot: 6 for a divisor of a ÷ row, else 4.
    int RangeMode(Slot slot) const;
    void OnRemove();
    void OnCopy();

private:
    void BuildControls();
    void UpdateControls();
    void UpdateRangeButton(Slot slot);
    ZSRange& RangeOf(Slot slot);

    ZZSCoreRow m_row;
    ZSRange m_final{0, 100};
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_count = nullptr;
    QLabel* m_symbols[2] = {};
    QPushButton* m_range[kSlots] = {};
    QCheckBox* m_follow[kSlots] = {};
};
