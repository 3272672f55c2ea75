#pragma once
// How the rational editors place and fill their controls (not part of the library's
// interface): positions in dialog units of the dialog font, each control named by its id as
// text (DialogPlace.h), texts from wide strings, and the notice for a number kind that could
// not be copied.
#include <QKeyEvent>
#include <QString>
#include <string>

#include "rulecommon/ostrel/DialogPlace.h"

namespace lumdar {

inline QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// 保存, 取消
inline const wchar_t kSave[] = L"\u4FDD\u5B58";
inline const wchar_t kCancel[] = L"\u53D6\u6D88";
// "设置有误，请检查数值范围！": a value or range that its number kind refused (713055 to 713060).
inline const wchar_t kFaultyNumbers[] =
    L"\u8BBE\u7F6E\u6709\u8BEF\uFF0C\u8BF7\u68C0\u67E5\u6570\u503C\u8303\u56F4\uFF01";

// Enter and Escape, which never end a row window or a filter dialog.
inline bool IsEnterOrEscape(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter ||
           event.key() == Qt::Key_Escape;
}

// Sends kFaultyNumbers to the user.
void NoticeFaultyNumbers();

}  // namespace lumdar
