/*
 * Lays out an options dialog that has just its two buttons.
 */
#include "rules/jelmin/panel/CGRPAdvanced.h"

CGRPAdvanced::CGRPAdvanced(QWidget* parent)
    : CRuleDialog(parent, L"\u9AD8\u7EA7\u9009\u9879", 159, 95) {     // 高级选项
    AddButtons(L"\u4FDD\u5B58", {23, 40, 50, 14}, {85, 40, 50, 14});  // 保存
}
