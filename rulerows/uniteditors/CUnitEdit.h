#pragma once
// CUnitEdit: the modal dialog "单位换算配置" (dialog 8056) in which the user builds the unit
// configuration: series of units and, in each, units with their rates, default ranges and
// style. The unit conversion rule hands it the stored configuration text (Init) and keeps what
// Generate returns when the dialog ends with IDOK ("保存"); the dialog touches no store.
//
// A unit is entered on the line "1 (name) = (rate) (unit of the series)": "+" stores it in the
// current series with its rate relative to the series' base unit (rate 1): the entered rate
// times the chosen unit's rate, a fraction of at most nine decimal places written as that
// decimal and a whole decimal as an integer; the first unit of a series gets rate 1. A unit
// of a name the series holds is replaced (moving to its new rate's place). "-" removes the unit
// shown unless it is fixed, or it is the base unit while other units have other rates.
//
// The rate button and the range button draw the edited unit's rate and default range on their
// faces. Rates and default ranges are edited with the given editors (by default Lumdar's
// number-kind dialogs, UnitValueEditors.h).
//
// Refused with a notice (bus MSG_NOTICE_TEXT), changing nothing: "+" without a current series,
// with a unit the series holds, with a rate that is not a number above 0, or into a full
// series; a name holding a character that problem texts use as a separator ("#", "|", "＝",
// "＋", "－"), for a unit or a series; a series beyond the most a configuration holds.
//
// User-interface thread only.
#include <QDialog>
#include <string>

#include "rulerows/uniteditors/UnitEditorsApi.h"
#include "rulerows/uniteditors/UnitValueEditors.h"
#include "rulerows/unitrows/SetUnit.h"

class CXButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class UNIT_EDITORS_API CUnitEdit : public QDialog {
public:
    enum { IDD = 8056 };
    enum Control : int {
        IDC_SERIES_LIST = 8118,
        IDC_SERIES_NAME = 8121,
        IDC_ADD_SERIES = 8120,
        IDC_UNIT_LIST = 8119,
        IDC_UNIT_NAME = 8122,
        IDC_RATE = 8123,
        IDC_BASE_UNIT = 8113,
        IDC_ADD_UNIT = 8124,
        IDC_DEL_UNIT = 8125,
        IDC_RANGE = 8085,
        IDC_STYLE = 8134,
    };

    explicit CUnitEdit(QWidget* parent, const UnitValueEditors& editors = LumdarValueEditors());
    ~CUnitEdit() override;

    // Loads the configuration from a node-tree text whose root is "SU"; any other text (or
    // one the records refuse) leaves the configuration as it was.
    void Init(const std::string& text);
    // The configuration as a node-tree text with root "SU" (series without units dropped).
    std::string Generate() const;

    const SetUnit& Config() const { return m_set; }
    const OneUnit& EditedUnit() const { return m_unit; }

    void ShowSeries(int index);
    void ShowUnit(const OneUnit& unit);
    void OnAddSeries();
    void OnAddUnit();
    void OnDelUnit();
    void OnRate();
    void OnRange();
    void OnStyle(int index);

private:
    void BuildControls();
    void FillSeries(const std::wstring& select);
    void UpdateAddSeries();
    void UpdateAddUnit();
    void UpdateValueButtons();
    GroupUnit* Current();
    bool CheckName(const std::wstring& name);

    SetUnit m_set;
    int m_current = -1;  // index of the current series, -1 for none
    OneUnit m_unit;      // the unit being edited
    UnitValueEditors m_editors;
    QTableWidget* m_series = nullptr;
    QLineEdit* m_seriesName = nullptr;
    QPushButton* m_addSeries = nullptr;
    QTableWidget* m_units = nullptr;
    QLineEdit* m_unitName = nullptr;
    CXButton* m_rate = nullptr;
    QComboBox* m_base = nullptr;
    QPushButton* m_addUnit = nullptr;
    QPushButton* m_delUnit = nullptr;
    CXButton* m_range = nullptr;
    QComboBox* m_style = nullptr;
};
