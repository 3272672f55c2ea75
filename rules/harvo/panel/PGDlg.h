#pragma once
// PGDlg: the panel of the section combiner (dialog 7301, rule id 1500, icon 18) and the rule
// object itself (iRule). The panel hosts a page control of its own in which the user lays out
// a sheet: each block is a section (title cell "RuleTitleTemplete": name and problem count),
// each cell one rule instance ("RuleTemplete"). Both templates belong to the panel and are
// registered in the process-wide template map (the page library has one map for every page
// control); the rule names no templates for the result page.
//
// Picking: "增加规则实例" (1124) and its menu item "增加到新板块" (1125) ask the shell for a
// saved instance (MSG_PICK_RULE_INSTANCE with MSG_PG_ADD_INSTANCE as the answer's id) unless a
// pick is under way. The answer (AddRuleInstance, the instance's head-record key) adds a
// section to the page, with the page's active block as target: a group instance becomes a
// section of its rows, another instance a section of itself, a sheet of sections nothing;
// instances that would take a section past PGCore::kMaxInstances (a section runs as a group)
// are refused whole with a notice; every answer ends the pick. While a pick is under way the button
// reads "从左侧实例中选取" and is disabled (UpdateUIByFrame).
//
// Generating: "生成题目" makes a new sheet of the sections; "增加题目" stays off (CanRuleAdd 0),
// since the sections' blocks take the whole result page (the skeleton replaces the sheet).
//
// Rule texts: "RULE" with "RH" (rule id 1500) and "CORE" ("3060" with the page's tree
// "SUBJECT"). LoadStr loads a text into a record of its own and the page, and keeps the
// record only when both loaded; a refused text (among them a section of more than
// PGCore::kMaxInstances instances, told to the user) leaves the settings as they were.
//
// User-interface thread only, except CreateEngine, DestroyEngine and the engine count.
#include <string>

#include "rulecommon/interface/RulePanel.h"
#include "rules/harvo/core/PGCore.h"
#include "rules/harvo/panel/RuleTemplete.h"
#include "rules/harvo/panel/RuleTitleTemplete.h"

class CDropDownBtn;
class CPageCtrl;
class QFrame;
class QPushButton;

class PGDlg : public RulePanelOf<PGCore> {
public:
    static constexpr const char* kMsgClassName = "PGDlg";
    enum { IDD = 7301 };
    enum Control : int {
        IDC_PAGE_BOTTOM = 8058,
        IDC_PAGE_TOP = 8059,
        IDC_ADVANCED = 8061,
        ID_ADD_INSTANCE = 1124,
        ID_ADD_SECTION = 1125,
    };
    enum PickMode : int { kNoPick = 0, kPickByButton = 1, kPickToNewSection = 2 };
    static constexpr CRect kAddButtonRect{64, 10, 214, 34};

    PGDlg(std::wstring moduleFileName, QWidget* parent);
    ~PGDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}
    // Keeps the store as the default does, and hands it to the panel's page control.
    void InitSampleHelper(iSampleStore* store) override;
    void UpdateUIByFrame() override;
    int CanRuleAdd() override { return 0; }
    // The key joins the set; when its text is a sheet's "CORE", every key its sections use
    // joins it too (also of a section with more instances than a run takes).
    void TouchKey(std::string key, std::set<std::string>& keys) override;
    intptr_t OnMessage(uintptr_t, intptr_t, int&) override { return 0; }

    // Commands 1124 and 1125.
    void OnAddInstance();
    void OnAddSection();
    // The answer to a pick: the picked instance's head-record key.
    intptr_t AddRuleInstance(const char* key);

    int GetPickMode() const { return m_nPickMode; }
    CPageCtrl* GetPageCtrl() const { return m_pPage; }
    CDropDownBtn* GetAddButton() const { return m_pAddButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartPick(PickMode mode);
    void LayoutPage();
    void PlacePage();

    Msg<PGDlg> m_Msg;
    CDropDownBtn* m_pAddButton = nullptr;
    int m_nPickMode = kNoPick;
    CPageCtrl* m_pPage = nullptr;
    RuleTitleTemplete m_TitleTemplete;
    RuleTemplete m_RuleTemplete;
    QFrame* m_pPageTop = nullptr;
    QFrame* m_pPageBottom = nullptr;
    QPushButton* m_pAdvanced = nullptr;
};
