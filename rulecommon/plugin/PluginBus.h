#pragma once
// How a rule plug-in sends to the bus of its module's service instance (Tivolk). Without a
// service nothing is sent and the result is 0. Diagnostics go through SendDiagnostic
// (foundation/MsgCenter/Msg.h).
#include <cstdint>
#include <string>

// Sends (id, wparam, 0) to the host window and returns after the subscribers have run on the
// user-interface thread; their result.
int SendTivolkMsg(unsigned int id, uintptr_t wparam);
// A notice for the user: bus message MSG_NOTICE_TEXT with the address of a copy of the text,
// which lives until the send returns. The rule's dialog stays open.
void SendUserNotice(const std::wstring& text);
