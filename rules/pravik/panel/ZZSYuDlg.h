#pragma once
// ZZSYuDlg: the panel of the remainder rule (dialog 7301) and the rule object itself (iRule).
// The rule head shows it below its own controls, hands it rule texts (LoadStr), asks it for
// its settings as a rule text (GenerateStr) and for engines (CreateEngine).
//
// It edits a ZZSYuCore: up to 10 division rows (one CZZSYuRow window each, between the lines
// 8059 and 8058), of which at most one is selected (selecting one unselects the others; a text
// with several selected keeps the last), and the fill text of the advanced options (8061,
// CZZSYuAdvanced). "增加运算" (32772) adds an unselected default row; an eleventh is refused
// with the box "太多运算规则！". Rows stack below line 8059; adding or removing one moves every
// control from line 8058 by the row's height, grows or shrinks the panel rectangle and asks
// the parent for a new layout (kRequestLayoutEvent).
//
// Rule texts: "RULE" with "RH" (rule id 2) and "CORE" (ZZSYuCore). A text that does not parse,
// lacks "RULE", "RH" or "CORE", is of another rule or does not load leaves the panel and its
// settings unchanged and LoadStr answers false. GenerateStr reads the rows into the settings
// and checks them (ZZSYuCore::Check, whose notice tells the user the first failure); a failing
// check gives "".
//
// User-interface thread only, except CreateEngine, DestroyEngine and the engine count.
#include <string>
#include <vector>

#include "rulecommon/ostrel/RowsPanel.h"
#include "rules/pravik/core/ZZSYuCore.h"
#include "rules/pravik/panel/ZZSYuTemplete.h"

class CZZSYuRow;

// The rows stand between the lines 8059 and 8058 (RowsPanelOf).
class ZZSYuDlg : public RowsPanelOf<ZZSYuCore, CZZSYuRow> {
public:
    enum { IDD = 7301 };
    enum Control : int {
        IDC_ADVANCED = 8061,
        ID_ADD_DIVISION = 32772,
    };
    static constexpr CRect kAddButtonRect{550, 10, 640, 34};

    ZZSYuDlg(std::wstring moduleFileName, QWidget* parent);
    ~ZZSYuDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Appends "ZZSYuTemplete", which lives as long as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override;

    // Commands. Adds an unselected default row; false when 10 rows exist.
    bool OnAddDivision();
    void OnAdvanced();

protected:
    bool event(QEvent* event) override;

private:
    bool AddRowWindow(const ZZSYuCoreRow& row);
    void OnRowSelected(const QWidget* window);
    void ReadControls();

    ZZSYuTemplete m_Templete;
    QPushButton* m_pAdvanced = nullptr;
};
