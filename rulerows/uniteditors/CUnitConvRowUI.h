#pragma once
// CUnitConvRowUI: the row window (dialog 8053) that edits one unit conversion row
// (UnitConvCoreRow) inside the unit conversion rule's dialog: the row's switch, the four terms'
// unit series on buttons (LL [op LR] = RL [op RR]) and the two operators (" ", "＋", "－").
//
// A unit button draws its series in a grid (UnitGrid.h) and opens the unit candidates dialog
// CUnitConvElement on a copy of the series, through the modal runner
// (platform/runtime/ModalDialog.h); the series changes only on OK. Everything is disabled while
// the switch is clear; a second term's button is enabled only while its side's operator is not
// " " (choosing " " keeps that term's series). "左右换" swaps the sides.
//
// The buttons "删除" and "克隆" ask the parent to remove the row or to add a copy of it
// (kRowRemoveEvent, kRowCopyEvent of rulecommon/interface/RowMessage.h, carrying this window;
// see there how a receiver deletes the row). The parent reads the row with Generate.
//
// User-interface thread only.
#include <QWidget>

#include "rulerows/uniteditors/UnitEditorsApi.h"
#include "rulerows/uniteditors/UnitValueEditors.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class UnitGridButton;

class UNIT_EDITORS_API CUnitConvRowUI : public QWidget {
public:
    enum { IDD = 8053 };
    enum Control : int {
        IDC_ENABLED = 8000,
        IDC_LL = 8128,
        IDC_LR = 8129,
        IDC_RL = 8130,
        IDC_RR = 8131,
        IDC_LP = 8132,
        IDC_RP = 8133,
        IDC_REMOVE = 8048,
        IDC_CLONE = 8049,
        IDC_SWAP = 8050,
    };
    enum Term : int { kLL, kLR, kRL, kRR, kTerms };

    // The row starts as a default UnitConvCoreRow. The editors serve the unit candidates
    // dialog's range buttons (by default Lumdar's number-kind dialogs, UnitValueEditors.h).
    explicit CUnitConvRowUI(QWidget* parent,
                            const UnitValueEditors& editors = LumdarValueEditors());
    ~CUnitConvRowUI() override;

    void Init(const UnitConvCoreRow& row);
    void Generate(UnitConvCoreRow& row) const;

    // Shows the row: the switch, the operators, what is enabled, the four series.
    void UpdateRowUI();
    void OnUnitButton(Term term);
    // index 0 " ", 1 "＋", 2 "－".
    void OnOperator(bool right, int index);
    void OnEnabled(bool on);
    void OnSwap();
    void OnRemove();
    void OnClone();

    // The list entry of an operator code: 16 is 1, 17 is 2, anything else 0; and back.
    static int OperatorIndex(int code);
    static int OperatorCode(int index);

private:
    GroupUnit& GroupOf(Term term);

    UnitConvCoreRow m_row;
    UnitValueEditors m_editors;
    QCheckBox* m_enabled = nullptr;
    UnitGridButton* m_terms[kTerms] = {};
    QComboBox* m_lp = nullptr;
    QComboBox* m_rp = nullptr;
};
