/*
 * Sends the notice by address, from a copy that outlives the call.
 */
#include "rulecommon/plugin/PluginBus.h"

void SendUserNotice(const std::wstring& text) {
    const std::wstring notice = text;
    SendTivolkMsg<MSG_NOTICE_TEXT>(&notice);
}
