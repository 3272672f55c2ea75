// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

bool TivolkProxy::Subscribe(unsigned int id, iMsg* handler) { return {}; }
bool TivolkProxy::Unsubscribe(unsigned int id, iMsg* handler) { return {}; }
int TivolkProxy::Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) { return {}; }
int TivolkProxy::SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) { return {}; }
int TivolkProxy::PostViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) { return {}; }
int TivolkProxy::PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam, unsigned int delayMs) { return {}; }
int TivolkProxy::DeliverRecord(EventRecord* record, intptr_t ignored) { return {}; }
void TivolkProxy::SetHostWnd(iBusHost* host) {}

#include "services/tivolk/Lifetime.h"
void tivolk::DestroyBus() {}
