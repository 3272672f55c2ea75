#pragma once
// ZZSDlg: the panel of the integer rule (dialog 7301) and the rule object itself (iRule). The
// rule head shows it below its own controls, hands it rule texts (LoadStr), asks it for its
// settings as a rule text (GenerateStr) and for engines (CreateEngine).
//
// It edits a ZZSCore: the total steps (8098, 0 to 10), the final-result range (8040, edited in
// CZSUnitDlg mode 4), the operation rows (one CZZSRow window each, between the lines 8059 and
// 8058), the bracket counts (8106, CBracket) and the result simplification (8107, CYouHua). The
// problem type lives in the settings' rule head and is edited through the rule head's button.
//
// Rows
// - Each row window knows the final-result range, which its ranges with "默认" checked follow
//   and show.
// - "增加运算" adds a ＋ row (the button's face) or a row of the operation its menu names: a
//   default row of count 1, not enabled, whose ÷ divisor ranges start at 1. A row window asks
//   for its removal or for a copy of itself (kRowRemoveEvent, kRowCopyEvent); a copy is not
//   enabled. At most 20 rows: a further one is refused with the box "太多运算规则！".
// - Row windows are stacked below line 8059; adding or removing one moves every control from
//   line 8058 down by the row's height, grows or shrinks the panel rectangle (GetDlgRect) by as
//   much, and asks the parent for a new layout (kRequestLayoutEvent, sent).
//
// Rule texts: "RULE" with "RH" (the settings' rule head, rule id 1) and "CORE" (ZZSCore). A
// text that does not parse, lacks "RULE", "RH" or "CORE", is of another rule or does not load
// leaves the panel unchanged and LoadStr answers false. GenerateStr reads the controls into the
// settings and checks them (ZZSCore::Check, which tells the user the first failure as a
// notice); a failing check gives "".
//
// No integer thrown by the number kinds leaves an operation of the rule. User-interface
// thread only, except CreateEngine, DestroyEngine and the engine count (the shell's core-queue
// thread), which touch nothing of the panel.
#include <string>
#include <vector>

#include "rulecommon/ostrel/RowsPanel.h"
#include "rulecommon/ostrel/ZZSTempletes.h"
#include "rules/kaldur/core/ZZSCore.h"

class CZZSRow;
class QSpinBox;

// The rows stand between the lines 8059 and 8058 (RowsPanelOf).
class ZZSDlg : public RowsPanelOf<ZZSCore, CZZSRow> {
public:
    enum { IDD = 7301 };
    // Control ids (each control's object name is its id as text) and the add commands.
    enum Control : int {
        IDC_FINAL_RESULT = 8040,
        IDC_STEP = 8098,  // total steps, with its up-down part (8041)
        IDC_BRACKET = 8106,
        IDC_YOUHUA = 8107,
        ID_ADD_PLUS = 32772,
        ID_ADD_MINUS = 32774,
        ID_ADD_TIMES = 32776,
        ID_ADD_DIVIDE = 32778,
    };
    // Where the drop-down button "增加运算" sits, in pixels (left, top, right, bottom).
    static constexpr CRect kAddButtonRect{530, 10, 620, 34};

    // Builds and initialises the panel as a child of the parent; the module's file name is
    // the one the plug-in was loaded by.
    ZZSDlg(std::wstring moduleFileName, QWidget* parent);
    // Destroys the row windows; the iRule part ends the rule's subscription.
    ~ZZSDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Appends "ZZSTemplete", "ZZSShuShiTemplete", "ZZSTianShuTemplete" and
    // "ZZSShuShiTianShuTemplete", in this order; they live as long as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override;

    // Commands (the buttons call them).
    // Adds a default row of the operation (gCmd code); false when 20 rows exist.
    bool OnAddOperation(int op);
    void OnFinalResult();
    void OnBracket();
    void OnYouHua();

protected:
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void OnCommand(int id);
    // A row window for the row, below the others; false when 20 rows exist.
    bool AddRowWindow(const ZZSCoreRow& row);
    // The settings' texts on 8040, 8106 and 8107; the rows learn the final-result range.
    void UpdateTexts();
    // The controls into the settings: total steps and rows.
    void ReadControls();

    ZZSTemplete m_Templete;
    ZZSShuShiTemplete m_ShuShiTemplete;
    ZZSTianShuTemplete m_TianShuTemplete;
    ZZSShuShiTianShuTemplete m_ShuShiTianShuTemplete;
    QSpinBox* m_pStep = nullptr;
    QPushButton* m_pFinalResult = nullptr;
    QPushButton* m_pBracket = nullptr;
    QPushButton* m_pYouHua = nullptr;
};
