// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void TivolkProxy::Md5HexBuf(const unsigned char* data, size_t length, char* out33) {}
std::string TivolkProxy::Md5HexStr(const std::string& text) { return {}; }
void TivolkProxy::CheckDigest(const unsigned char* data, size_t length, char* out33) {}
std::string TivolkProxy::KeyDigest(const std::string& text) { return {}; }
std::string TivolkProxy::Md5HexFileCached(const wchar_t* path, int* status) { return {}; }
std::string TivolkProxy::Md5HexFileCopy(const wchar_t* path, int* status, int* size, bool copy) { return {}; }
std::wstring TivolkProxy::RandomString(int count) { return {}; }
