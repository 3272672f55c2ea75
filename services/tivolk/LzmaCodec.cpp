// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int TivolkProxy::LzmaCompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen) { return {}; }
int TivolkProxy::LzmaUncompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen) { return {}; }
int TivolkProxy::LzmaCompressFile(const wchar_t* src, const wchar_t* dest) { return {}; }
int TivolkProxy::LzmaUncompressFile(const wchar_t* src, const wchar_t* dest) { return {}; }
