#pragma once
// The bracket dialog (8048, "括号设定"): how many brackets of each kind an expression may hold,
// each 0 to Bracket::kMaxCount: parentheses (8092 with its up-down 8093), square brackets
// (8094/8095), braces (8096/8097). "保存" keeps the counts only when they pass the bracket
// check for an expression of any length (Bracket::CheckMessage with 100 steps); otherwise the
// check's message is shown and the dialog stays open with m_Bracket unchanged.
#include "numkinds/Bracket.h"
#include "rulecommon/ostrel/RuleDialog.h"

class QSpinBox;

class OSTREL_API CBracket : public CRuleDialog {
public:
    enum : int { IDD = 8048, IDC_SMALL = 8092, IDC_MIDDLE = 8094, IDC_LARGE = 8096 };

    explicit CBracket(QWidget* parent = nullptr);
    ~CBracket() override;

    // The counts into the controls (each shown within 0 to Bracket::kMaxCount).
    void OnInitDialog() override;

    Bracket m_Bracket;  // all 0 at construction

protected:
    void OnOK() override;

private:
    QSpinBox* m_pCount[3];  // ( ), [ ], { }
};
