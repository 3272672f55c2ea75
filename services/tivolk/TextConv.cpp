// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void TivolkProxy::ConvertCodePage(int from, int to, const char* text, int length, std::string* out) {}
void TivolkProxy::AnsiToUtf8(const char* text, std::string* out) {}
void TivolkProxy::Utf8ToAnsi(const char* text, std::string* out) {}
std::wstring TivolkProxy::AnsiToWide(const char* text) { return {}; }
void TivolkProxy::AnsiToWideOut(const char* text, std::wstring* out) {}
void TivolkProxy::CodePageToWide(int codePage, const char* text, std::wstring* out) {}
void TivolkProxy::WideToCodePage(int codePage, const wchar_t* text, std::string* out) {}
std::string TivolkProxy::WideToAnsi(const wchar_t* text) { return {}; }
void TivolkProxy::WideToAnsiOut(const wchar_t* text, std::string* out) {}
std::string TivolkProxy::WideToUtf8(const wchar_t* text) { return {}; }
void TivolkProxy::WideToUtf8N(const wchar_t* text, std::string* out) {}
void TivolkProxy::WideToUtf8NOut(const wchar_t* text, int length, std::string* out) {}
std::wstring TivolkProxy::Utf8ToWide(const char* text) { return {}; }
void TivolkProxy::Utf8ToWideN(const char* text, std::wstring* out) {}
void TivolkProxy::Utf8ToWideNOut(const char* text, int length, std::wstring* out) {}
int TivolkProxy::GetAnsiCodePage() { return {}; }
