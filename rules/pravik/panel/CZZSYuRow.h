#pragma once
// CZZSYuRow: the window of one division row of the remainder rule (dialog 7042): the check box
// "余数除法" (8000, the row is the one the engine uses) and the range buttons of the dividend
// (8020), divisor (8021), quotient (8022) and remainder (8023), enabled only while the row is
// selected, and "删除" (8048). A range button edits its range in CZSUnitDlg (mode 6 for the
// divisor, 4 for the others). Selecting the row, by the check box or by Init with a selected
// row, tells the parent (kRowCopyEvent, which the remainder dialog reads as "this row was
// selected"); "删除" asks the parent to remove it (kRowRemoveEvent). User-interface thread only.
#include <QWidget>

#include "rules/pravik/core/ZZSYuCore.h"

class QCheckBox;
class QPushButton;

class CZZSYuRow : public QWidget {
public:
    enum Control : int {
        IDC_SELECTED = 8000,
        IDC_DIVIDEND = 8020,
        IDC_DIVISOR = 8021,
        IDC_QUOTIENT = 8022,
        IDC_REMAINDER = 8023,
        IDC_DELETE = 8048,
    };

    explicit CZZSYuRow(QWidget* parent);

    // Shows the row; a selected row tells its parent.
    void Init(const ZZSYuCoreRow& row);
    // The row as the window holds it.
    void Generate(ZZSYuCoreRow& row) const;
    // Unselects the row (another was selected).
    void Unselect();
    bool IsSelected() const;
    // Edits one range (the buttons call it).
    void OnRange(int id);

private:
    void OnSelected();
    void UpdateControls();

    ZZSYuCoreRow m_Row;
    QCheckBox* m_pSelected = nullptr;
    QPushButton* m_pButtons[4] = {};
};
