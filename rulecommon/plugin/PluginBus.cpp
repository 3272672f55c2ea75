#include "rulecommon/plugin/PluginBus.h"

#include "foundation/TivolkBinding.h"
#include "interfaces/BusIds.h"

int SendTivolkMsg(unsigned int id, uintptr_t wparam) {
    iTivolkProxy* service = GetTivolkPtr();
    if (!service)
        return 0;
    return service->SendViaHost(id, wparam, 0);
}

void SendUserNotice(const std::wstring& text) {
    std::wstring notice = text;
    SendTivolkMsg(MSG_NOTICE_TEXT, reinterpret_cast<uintptr_t>(&notice));
}
