#pragma once
// ZZSBiDlg: the panel of the comparison rule (dialog 7301) and the rule object itself (iRule).
// The rule head shows it below its own controls, hands it rule texts (LoadStr), asks it for
// its settings as a rule text (GenerateStr) and for engines (CreateEngine).
//
// It edits a ZZSBiCore: for each side ("不等式左边", "不等式右边") its operation rows (one
// CZZSRow window each, between the lines 8059 and 8058), its steps (8098 / 8099: a box shows the
// side's stored step, 0 to 10, its arrows step within 0 to 4, and a larger step is told on reading
// and kept), its brackets (8126 / 8127, CBracket) and its final-result range (8040 / 8043,
// CZSUnitDlg mode 4); and the comparison options (8124, CZZSBiOption). The right half (its heading,
// rows, buttons and "右运算") sits RightOffset() pixels right of the left half: 550 pixels, or more
// where a row window is wider, so that no control covers another. "左运算" (32772) and "右运算"
// (32773) add a default row of count 1, not enabled, of the operation the item names (÷ with
// divisor ranges from 1); a sixth row on a side is refused with the box "太多运算规则！". A row
// window asks for its removal or a copy (kRowRemoveEvent, kRowCopyEvent). Adding a row to a side
// that has at least as many rows as the other moves every control from line 8058 down by the row's
// height (removing one moves them up when the side still has at least as many), grows or shrinks
// the panel rectangle and asks the parent for a new layout (kRequestLayoutEvent).
//
// Rule texts: "RULE" with "RH" (rule id 3) and "CORE" (ZZSBiCore). A text that does not parse,
// lacks "RULE", "RH" or "CORE", is of another rule or does not load leaves the panel and its
// settings unchanged and LoadStr answers false. GenerateStr reads the controls into the
// settings and checks them (ZZSBiCore::Check, whose notice tells the user the first failure);
// a failing check gives "".
//
// User-interface thread only, except CreateEngine, DestroyEngine and the engine count.
#include <string>
#include <vector>

#include "rulecommon/interface/RowWindowStack.h"
#include "rulecommon/interface/RulePanel.h"
#include "rules/yestra/core/ZZSBiCore.h"
#include "rules/yestra/panel/ZZSBiTemplete.h"

class CDropDownBtn;
class CZZSRow;
class QFrame;
class QPushButton;
class QSpinBox;

class ZZSBiDlg : public RulePanelOf<ZZSBiCore> {
public:
    enum { IDD = 7301 };
    enum Control : int {
        IDC_LEFT_RESULT = 8040,
        IDC_RIGHT_RESULT = 8043,
        IDC_ROWS_BOTTOM = 8058,
        IDC_ROWS_TOP = 8059,
        IDC_LEFT_STEP = 8098,
        IDC_RIGHT_STEP = 8099,
        IDC_OPTIONS = 8124,
        IDC_LEFT_BRACKET = 8126,
        IDC_RIGHT_BRACKET = 8127,
        ID_LEFT_PLUS = 32772,
        ID_RIGHT_PLUS = 32773,
        ID_LEFT_MINUS = 32774,
        ID_RIGHT_MINUS = 32775,
        ID_LEFT_TIMES = 32776,
        ID_RIGHT_TIMES = 32777,
        ID_LEFT_DIVIDE = 32778,
        ID_RIGHT_DIVIDE = 32779,
    };
    static constexpr CRect kLeftButtonRect{350, 10, 440, 34};
    static constexpr int kMaxStep = 4;        // the step boxes' arrows stop here
    static constexpr int kRightOffset = 550;  // the least offset of the right half, in pixels

    ZZSBiDlg(std::wstring moduleFileName, QWidget* parent);
    ~ZZSBiDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Appends "ZZSBiTemplete", which lives as long as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override;

    // Commands. Adds a default row of the operation to a side; false when it has 5 rows.
    bool OnAddOperation(bool left, int op);
    void OnFinalResult(bool left);
    void OnBracket(bool left);
    void OnOptions();

    const std::vector<CZZSRow*>& RowWindows(bool left) const {
        return (left ? m_LeftRows : m_RightRows).Windows();
    }
    // Pixels from each control of the left half to its counterpart in the right half.
    int RightOffset() const { return m_RightOffset; }

protected:
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void OnCommand(int id);
    void ShiftControls(int dy);
    bool AddRowWindow(bool left, const ZZSCoreRow& row);
    void RemoveAllRowWindows();
    void UpdateTexts();
    // Controls -> settings; `tell`: a step beyond the arrows' range is told.
    void ReadControls(bool tell = true);
    ZZSBiSide& Side(bool left) { return left ? m_Core.m_Left : m_Core.m_Right; }
    RowWindowStack<CZZSRow>& Rows(bool left) { return left ? m_LeftRows : m_RightRows; }

    ZZSBiTemplete m_Templete;
    CDropDownBtn* m_pLeftButton = nullptr;
    CDropDownBtn* m_pRightButton = nullptr;
    RowWindowStack<CZZSRow> m_LeftRows;   // below line 8059, in screen order
    RowWindowStack<CZZSRow> m_RightRows;  // likewise, m_RightOffset further right
    int m_RightOffset = kRightOffset;
    QFrame* m_pRowsTop = nullptr;
    QFrame* m_pRowsBottom = nullptr;
    QSpinBox* m_pLeftStep = nullptr;
    QSpinBox* m_pRightStep = nullptr;
    QPushButton* m_pLeftBracket = nullptr;
    QPushButton* m_pRightBracket = nullptr;
    QPushButton* m_pLeftResult = nullptr;
    QPushButton* m_pRightResult = nullptr;
    QPushButton* m_pOptions = nullptr;
};
