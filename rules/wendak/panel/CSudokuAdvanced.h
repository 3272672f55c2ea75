#pragma once
// CSudokuAdvanced: the sudoku rule's options dialog (7443, "高级选项"): "保存" and "取消" only; it
// stores nothing and changes no setting. User-interface thread only.
#include "rulecommon/ostrel/RuleDialog.h"

class CSudokuAdvanced : public CRuleDialog {
public:
    enum { IDD = 7443 };

    explicit CSudokuAdvanced(QWidget* parent = nullptr);
};
