// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int TivolkProxy::Base64EncodeOwn(const unsigned char* data, char* output, int length) { return {}; }
int TivolkProxy::Base64DecodeOwn(const char* text, unsigned char* output, int length) { return {}; }
