/*
 * Maps a Qt key code to a virtual-key code in three steps: codes that are equal in both sets, the
 * function keys by offset, and a table for the rest.
 */
#include "platform/ui/QtKeys.h"

#include <Qt>
#include <unordered_map>

#include "platform/runtime/VirtualKeys.h"

namespace plat {

int VirtualKeyFromQtKey(int qtKey) {
    // Letters and digits keep their upper-case ASCII codes; F1..F12 are consecutive.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // Both runs are consecutive, so the distance from F1 carries over: F5 is 4 past F1 and gives
    // 112 + 4 = 116. F13 falls through to the table and ends as 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return VK_F1 + (qtKey - Qt::Key_F1);
    // Built once, on the first call. Several Qt keys may share a code, as Return and Enter do, so
    // the table cannot be inverted.
    static const std::unordered_map<int, int> kTable = {
        {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, VK_PAUSE},
        {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
        {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE},
    };
    auto it = kTable.find(qtKey);
    return it == kTable.end() ? 0 : it->second;
}

}  // namespace plat
