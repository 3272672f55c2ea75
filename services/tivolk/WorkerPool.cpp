// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void TivolkProxy::RunTask(iTask* task) {}
void TivolkProxy::RunTask64(iTask* task) {}

#include "services/tivolk/Lifetime.h"
void tivolk::DestroyPools() {}
