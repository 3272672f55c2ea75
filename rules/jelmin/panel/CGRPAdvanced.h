#pragma once
// CGRPAdvanced: the group's advanced options (dialog 7443, "高级选项"): a group has none yet,
// so the dialog holds only "保存" (IDOK) and "取消" (IDCANCEL). User-interface thread only.
#include "rulecommon/ostrel/RuleDialog.h"

class CGRPAdvanced : public CRuleDialog {
public:
    enum { IDD = 7443 };
    explicit CGRPAdvanced(QWidget* parent = nullptr);
};
