#pragma once
// COneUnit: the panel (dialog 8055) of one unit in the unit candidates dialog: a box for the
// unit's V, the unit's name, and the button "取值范围", which draws the unit's value range RG on
// its face and edits it with the range editor of UnitValueEditors (disabled while V is clear
// or without a range editor). It works on a unit that its dialog owns, which outlives it.
//
// User-interface thread only.
#include <QWidget>
#include <functional>

#include "rulerows/uniteditors/UnitEditorsApi.h"
#include "rulerows/uniteditors/UnitValueEditors.h"
#include "rulerows/unitrows/OneUnit.h"

class CXButton;
class QCheckBox;
class QLabel;

class UNIT_EDITORS_API COneUnit : public QWidget {
public:
    enum { IDD = 8055 };
    enum Control : int { IDC_ENABLED = 8115, IDC_RANGE = 8085 };
    // The panel's size in dialog units.
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 20;

    // unit: owned by the caller, outlives the panel.
    COneUnit(QWidget* parent, OneUnit* unit, const UnitValueEditors& editors);
    ~COneUnit() override;

    // Shows the unit as it is now.
    void UpdateUI();
    void OnEnabled(bool on);
    void OnRange();
    // Called after the box changed the unit's V.
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    OneUnit* m_unit;
    UnitValueEditors m_editors;
    std::function<void()> m_onChange;
    QCheckBox* m_enabled = nullptr;
    QLabel* m_name = nullptr;
    CXButton* m_range = nullptr;
};
