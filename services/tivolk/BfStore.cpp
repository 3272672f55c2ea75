// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

BfStoreHandle* TivolkProxy::BfStoreCreate() { return {}; }
void TivolkProxy::BfStoreSetKeyText(BfStoreHandle* store, const wchar_t* keyText) {}
bool TivolkProxy::BfStoreSetKey(BfStoreHandle* store, const char* key) { return {}; }
void TivolkProxy::BfStoreEncryptTo(BfStoreHandle* store, const unsigned char* src, int length, unsigned char* dest) {}
void TivolkProxy::BfStoreEncrypt(BfStoreHandle* store, unsigned char* data, int length) {}
void TivolkProxy::BfStoreDecryptTo(BfStoreHandle* store, const unsigned char* src, int length, unsigned char* dest) {}
void TivolkProxy::BfStoreDecrypt(BfStoreHandle* store, unsigned char* data, int length) {}
bool TivolkProxy::BfEncryptFile(BfStoreHandle* store, const wchar_t* plainPath, std::wstring* sidePath) { return {}; }
bool TivolkProxy::BfDecryptFile(BfStoreHandle* store, const wchar_t* sidePath, std::wstring* plainPath) { return {}; }
bool TivolkProxy::BfMapName(const wchar_t* path, std::wstring* name, bool fresh) { return {}; }
void TivolkProxy::BfStoreDestroy(BfStoreHandle* store) {}
