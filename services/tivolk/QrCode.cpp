// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int TivolkProxy::QrToBmpFile(const std::string& text, const wchar_t* path, int pixelsPerModule) { return {}; }
int TivolkProxy::QrToBitmap(const std::string& text, QrBitmap* bitmap, void* window, int pixelsPerModule) { return {}; }
