#pragma once
// UnitConvDlg: the panel of the unit conversion rule (dialog 7301) and the rule object itself
// (iRule). The rule head shows it below its own controls, hands it rule texts (LoadStr), asks
// it for its settings as a rule text (GenerateStr), for its cell template and for engines.
//
// It edits a UnitConvCore: up to 20 conversion rows (one CUnitConvRowUI window of libLumdar.so
// each, between the lines 8059 and 8058) and the simplification switches ("结果优化" 8107,
// CYouHua; the button then shows "有优化" or "无优化"). The drop-down button "增加单位换算"
// (32772) lists the unit series of the unit configuration (UnitSetStore.h), item 32772 + i for
// series i; a choice adds a row of that series (ids up to 32872 only); a 21st row is refused
// with the box "太多运算规则！". Rows stack below line 8059; adding or removing one moves every
// control from line 8058 by the row's height, grows or shrinks the panel rectangle and asks
// the parent for a new layout (kRequestLayoutEvent). "单位配置" (8108) edits the configuration
// in CUnitEdit; on OK it is stored, the menu rebuilt from what is stored and MSG_UNIT_SET_SAVED
// dispatched.
//
// Rule texts: "RULE" with "RH" (rule id 70) and "CORE" (UnitConvCore). A text that does not
// parse, lacks "RULE", "RH" or "CORE", is of another rule or does not load leaves the panel and
// its settings unchanged and LoadStr answers false. Loaded and collected rows are matched by
// series name against the configuration: they take its rates and lose units it no longer has;
// a row whose series is not configured is switched off, not removed.
//
// User-interface thread only, except CreateEngine, DestroyEngine and the engine count.
#include <string>
#include <vector>

#include "rulecommon/ostrel/RowsPanel.h"
#include "rulerows/unitrows/SetUnit.h"
#include "rules/brennic/core/UnitConvCore.h"
#include "rules/brennic/panel/UnitConvTemplete.h"

class CUnitConvRowUI;

// The rows stand between the lines 8059 and 8058 (RowsPanelOf).
class UnitConvDlg : public RowsPanelOf<UnitConvCore, CUnitConvRowUI> {
public:
    enum { IDD = 7301 };
    enum Control : int {
        IDC_YOUHUA = 8107,
        IDC_UNIT_SET = 8108,
        ID_GROUP_FIRST = 32772,
        ID_GROUP_LAST = 32872,
    };
    static constexpr CRect kAddButtonRect{610, 10, 710, 34};

    UnitConvDlg(std::wstring moduleFileName, QWidget* parent);
    ~UnitConvDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Appends "UnitconvTemplete" (drawing with the panel's configuration), which lives as long
    // as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override;

    // Commands. A menu id adds a row of its series: false for an id without a series or when
    // 20 rows exist.
    bool OnGroupMenu(int id);
    void OnUnitSet();
    void OnYouHua();
    // Reads the configuration afresh and lists its series in the add button's menu.
    void BuildGroupMenu();

    const SetUnit& GetSetUnit() const { return m_SetUnit; }

protected:
    bool event(QEvent* event) override;

private:
    bool AddRowWindow(const UnitConvCoreRow& row);
    void MatchWithUnitSet(UnitConvCoreRow& row) const;
    void CollectRows();
    void UpdateYouHuaText();

    SetUnit m_SetUnit;
    UnitConvTemplete m_Templete;
    QPushButton* m_pYouHua = nullptr;
};
