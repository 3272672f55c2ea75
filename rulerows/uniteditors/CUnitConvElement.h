#pragma once
// CUnitConvElement: the modal dialog "单位候选" (dialog 8057) that edits a copy of one term's
// unit series: which units take part (a COneUnit panel per unit, four to a line), each unit's
// value range, and how many units one quantity combines (1 to 3). The box "全选"/"全不选"
// switches every unit on or off; it shows ticked when some unit is on (partly when some is
// off) and cleared when none is.
//
// OK refuses with a notice (bus MSG_NOTICE_TEXT; the dialog stays open as it is) while no unit
// is on ("至少选择一个单位！") or fewer units are on than the combine count entered
// ("候选个数应多于 组合数！"); otherwise the series takes that count and the dialog ends with
// IDOK. Cancel, Escape and closing answer IDCANCEL; the caller then keeps its series.
//
// Use: SetGroup, run modally (platform/runtime/ModalDialog.h), and on IDOK take GetGroup.
// User-interface thread only.
#include <QDialog>
#include <vector>

#include "rulerows/uniteditors/UnitEditorsApi.h"
#include "rulerows/uniteditors/UnitValueEditors.h"
#include "rulerows/unitrows/GroupUnit.h"

class COneUnit;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class UNIT_EDITORS_API CUnitConvElement : public QDialog {
public:
    enum { IDD = 8057 };
    enum Control : int { IDC_COMBINE = 8084, IDC_ALL = 8133 };

    explicit CUnitConvElement(QWidget* parent,
                              const UnitValueEditors& editors = LumdarValueEditors());
    ~CUnitConvElement() override;

    // Takes a copy of the series and makes its unit panels.
    void SetGroup(const GroupUnit& group);
    const GroupUnit& GetGroup() const { return m_group; }
    const std::vector<COneUnit*>& Panels() const { return m_panels; }

    void OnAll(bool on);
    void OnBnClickedOk();
    void reject() override;

private:
    void BuildControls();
    void LayOut();
    void UpdateAllBox();

    GroupUnit m_group;
    UnitValueEditors m_editors;
    std::vector<COneUnit*> m_panels;
    QLabel* m_combineLabel = nullptr;
    QSpinBox* m_combine = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_all = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
