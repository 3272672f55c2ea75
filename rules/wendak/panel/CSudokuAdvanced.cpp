/*
 * Sets the title, size and button positions; the base class does the rest.
 */
#include "rules/wendak/panel/CSudokuAdvanced.h"

CSudokuAdvanced::CSudokuAdvanced(QWidget* parent)
    : CRuleDialog(parent, L"\u9AD8\u7EA7\u9009\u9879", 282, 129) {     // 高级选项
    AddButtons(L"\u4FDD\u5B58", {43, 97, 50, 14}, {195, 97, 50, 14});  // 保存
}
