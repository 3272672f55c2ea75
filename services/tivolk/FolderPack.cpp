// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int TivolkProxy::PackFolder(const wchar_t* src, const wchar_t* packFile) { return {}; }
int TivolkProxy::UnpackFolder(const wchar_t* packFile, const wchar_t* dest) { return {}; }
