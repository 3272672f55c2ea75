#pragma once
// GRPDlg: the panel of the group combiner (dialog 7301) and the rule object itself (iRule,
// rule id 1000). A group is a list of saved rule instances, one CGRPRow each between the lines
// 8059 and 8058; its engine (GRPEngine) runs the checked instances' own engines and merges
// their problems.
//
// Instances are added by picking them in the program's rule tree: "增加规则实例" (32772) turns
// the pick mode on and asks on the bus (MSG_PICK_RULE_INSTANCE, answer id MSG_GRP_ADD_INSTANCE);
// the answer (AddRuleInstance) turns it off whatever it carries (a null key: the pick was
// cancelled) and adds the picked instance unchecked: a group instance brings its rows, a
// section instance is refused with a notice. While the pick mode is on, the add button shows
// "从左侧实例中选取" and is disabled (UpdateUIByFrame). A 13th row is refused with the box
// "太多运算规则！". Rows stack below line 8059; adding or removing one moves every control from
// line 8058 by the row's height, grows or shrinks the panel rectangle and asks the parent for
// a new layout.
//
// Rule texts: "RULE" with "RH" (rule id 1000) and "CORE" (GRPCore). LoadStr loads into a
// temporary record and keeps it only when both parts load, so a refused text leaves the panel
// and its rows as they were. GenerateStr reads the rows and checks them (GRPCore::ValidateRows).
//
// User-interface thread only, except CreateEngine, DestroyEngine and the engine count.
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "rulecommon/ostrel/RowsPanel.h"
#include "rules/jelmin/core/GRPCore.h"

class CGRPRow;

// The rows stand between the lines 8059 and 8058 (RowsPanelOf).
class GRPDlg : public RowsPanelOf<GRPCore, CGRPRow> {
public:
    static constexpr const char* kMsgClassName = "GRPDlg";
    enum { IDD = 7301 };
    enum Control : int {
        IDC_ADVANCED = 8061,
        ID_ADD_INSTANCE = 32772,
    };
    static constexpr CRect kAddButtonRect{550, 10, 700, 34};

    GRPDlg(std::wstring moduleFileName, QWidget* parent);
    ~GRPDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Nothing: a group's cells are drawn by the templates of its instances' own rules.
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}
    void UpdateUIByFrame() override;
    // The key (of a group's "CORE" text), and the keys of its rows' heads and cores.
    void TouchKey(std::string key, std::set<std::string>& keys) override;
    intptr_t OnMessage(uintptr_t, intptr_t, int&) override { return 0; }

    // The answer to a pick (the handler of MSG_GRP_ADD_INSTANCE): see above; 0.
    intptr_t AddRuleInstance(const char* key);
    // Adds a row holding the record; false (with the box) when 12 rows exist.
    bool AddRuleRow(const RHData& record);

    // Commands.
    void OnAddInstance();
    void OnAdvanced();
    void OnRowDelete(CGRPRow* row);
    void OnRowClone(CGRPRow* row);
    void OnRowEdit(CGRPRow* row);

    bool PickMode() const { return m_bPickMode; }

protected:
    bool event(QEvent* event) override;

private:
    // Hides each control it moves while it moves it, and shows it again.
    void ShiftControls(int dy) override;
    bool CollectRows();
    // The rows' controls into the settings, unchecked.
    void ReadRows();

    Msg<GRPDlg> m_msg;
    bool m_bPickMode = false;
    QPushButton* m_pAdvanced = nullptr;
};
