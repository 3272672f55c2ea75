#pragma once
// FormulaDlg: the panel of the formula rule (dialog 7301) and the rule object itself (iRule).
//
// The formula is typed in a CFormulaRichEdit (platform/crindle) over the placeholder 8108, from
// the keyboard or the keypad below it (each button types its character into the editor); the
// editor's constant test is YLS::IsNumberText. Every letter A to H has a CFormulaRow (from
// libLumdar.so); the rows of the letters that occur in the formula are in use and shown one
// under the other right below the editor, the others hidden; the controls from line 8058 down
// follow the last row. A row's allowed letters are the formula's other letters except those
// that depend on it (rules/oskeld/core/FormulaLetters.h). "A--H 变量" types the letter that occurs
// least often; "常量" edits the selected constant (CZYLSValueDlg); "合" merges or splits the
// selection; "结果优化" edits the result options (CYouHua).
//
// Rule texts: "RULE" with "RH" (rule id 60) and "CORE" (FormulaCore). A text that does not
// parse, lacks "RULE", "RH" or "CORE", is of another rule or does not load leaves the panel as
// it was and LoadStr answers false; a loaded text gives each letter its row (a letter without
// one a default row). GenerateStr refuses, with its notice, a formula the editor does not
// accept ("算式格式设置错误！"), a dependency row in use without a relation or naming a letter it
// may not use (so a cycle of dependencies is refused), and a count the rule head does not
// allow; then it answers "". It writes all eight rows in letter order. An empty formula is no
// fault here: a fresh panel gives its rule text silently (the program asks every rule for one
// at start), and the engine refuses it with "请先设置出题公式！".
//
// User-interface thread only, except CreateEngine, DestroyEngine and the engine count.
#include <string>
#include <vector>

#include "rulecommon/interface/RulePanel.h"
#include "rulecommon/ostrel/FormulaTemplete.h"
#include "rules/oskeld/core/FormulaCore.h"

class CFormulaRichEdit;
class CFormulaRow;
class QFrame;
class QLineEdit;
class QPushButton;

class FormulaDlg : public RulePanelOf<FormulaCore> {
public:
    enum { IDD = 7301 };
    enum Control : int {
        IDC_ROWS_BOTTOM = 8058,
        IDC_LINE_BOTTOM = 8059,
        IDC_YOUHUA = 8107,
        IDC_FORMULA = 8108,
        IDC_LETTER = 8109,
        IDC_ADD = 8110,
        IDC_SUB = 8111,
        IDC_MUL = 8112,
        IDC_DIV = 8113,
        IDC_CLEAR = 8114,
        IDC_EQUAL = 8115,
        IDC_DELETE = 8116,
        IDC_OPEN = 8117,
        IDC_CLOSE = 8118,
        IDC_HINT = 8119,
        IDC_CONSTANT = 8120,
        IDC_MERGE = 8123,
    };
    static constexpr int kLetters = 8;  // A to H

    FormulaDlg(std::wstring moduleFileName, QWidget* parent);
    ~FormulaDlg() override;

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Appends "FormulaTemplete", which lives as long as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override;
    // The merge button: "合" while the selection can be merged, "分" while a merged part is
    // selected, else "合" greyed.
    void UpdateUIByFrame() override;

    // Commands.
    void TypeChar(wchar_t c);
    void OnLetter();
    void OnClear();
    void OnConstant();
    void OnMerge();
    void OnYouHua();

    CFormulaRichEdit* Editor() const { return m_pEdit; }
    // The row windows of A to H, in that order.
    const std::vector<CFormulaRow*>& RowWindows() const { return m_vecRows; }

protected:
    bool event(QEvent* event) override;

private:
    void BuildControls();
    // Moves the controls from line 8058 down to the editor's bottom plus the offset; the panel
    // rectangle follows and the parent is asked for a new layout.
    void LayoutLower(int offset);
    // In use, allowed letters, visibility and places of the rows after a change of the formula
    // or of a row.
    void UpdateRows();
    std::vector<FormulaCoreRow> ReadRows() const;

    FormulaTemplete m_Templete;
    CFormulaRichEdit* m_pEdit = nullptr;
    std::vector<CFormulaRow*> m_vecRows;  // A to H; owned
    QLineEdit* m_pHint = nullptr;
    QPushButton* m_pMerge = nullptr;
    QPushButton* m_pYouHua = nullptr;
    QFrame* m_pRowsBottom = nullptr;  // 8058: where the lower area begins
    int m_nLowerHeight = 0;           // from 8058 to the panel's bottom
    int m_nRowPitch = 0;
    int m_nRowWidth = 0;
};
