#pragma once
// How a rule plug-in sends to the bus of its module's service instance (Tivolk). Without a
// service nothing is sent and the result is 0. Diagnostics go through SendDiagnostic
// (foundation/bindings/Msg.h).
#include <string>
#include <utility>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusSend.h"

// Sends the id with its payload (BusPayload<Id>) to the host window and returns after
// the subscribers have run on the user-interface thread; their result.
template <unsigned int Id, class... Parts>
int SendTivolkMsg(Parts&&... parts) {
    return BusSend<Id>(GetTivolkPtr(), std::forward<Parts>(parts)...);
}
// A notice for the user: bus message MSG_NOTICE_TEXT with the address of a copy of the text,
// which lives until the send returns. The rule's dialog stays open.
void SendUserNotice(const std::wstring& text);
