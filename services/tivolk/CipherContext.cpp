// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

BlowfishContext* TivolkProxy::BlowfishCreate() { return {}; }
bool TivolkProxy::BlowfishSetKey(BlowfishContext* ctx, const char* key) { return {}; }
void TivolkProxy::BlowfishEncryptTo(BlowfishContext* ctx, const unsigned char* src, int length, unsigned char* dest) {}
void TivolkProxy::BlowfishEncrypt(BlowfishContext* ctx, unsigned char* data, int length) {}
void TivolkProxy::BlowfishDecryptTo(BlowfishContext* ctx, const unsigned char* src, int length, unsigned char* dest) {}
void TivolkProxy::BlowfishDecrypt(BlowfishContext* ctx, unsigned char* data, int length) {}
void TivolkProxy::BlowfishDestroy(BlowfishContext* ctx) {}
