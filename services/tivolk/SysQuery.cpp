// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/CpuCount.h"
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

bool TivolkProxy::SetClipboardText(const std::wstring& text) { return {}; }
std::wstring TivolkProxy::GetClipboardText() { return {}; }
bool TivolkProxy::IsUserAdmin() { return {}; }
bool TivolkProxy::IsWinNT6() { return {}; }
bool TivolkProxy::GetFileVersion(const wchar_t* path, uint32_t* ms, uint32_t* ls) { return {}; }
bool TivolkProxy::CanWritePath(const wchar_t* path) { return {}; }
int TivolkProxy::CacheCpuCount() { return tivolk::CachedCpuCount(); }
std::wstring TivolkProxy::GetModuleDir() { return {}; }
std::wstring TivolkProxy::GetModulePath() { return {}; }
std::wstring TivolkProxy::GetModuleVersion() { return {}; }
std::wstring TivolkProxy::GetFileVersionStr(const wchar_t* path) { return {}; }
bool TivolkProxy::GetLocalAppDataDir(wchar_t* buffer, int size) { return {}; }
void TivolkProxy::DeleteDirTree(const wchar_t* path) {}
int TivolkProxy::RemoveEmptyDirs(const wchar_t* path) { return {}; }
void TivolkProxy::CreateDirPath(const wchar_t* path) {}
bool TivolkProxy::CutBetweenMarkers(std::string& text, const std::string& start, const std::string& end, std::string* between) { return {}; }
bool TivolkProxy::FindBetweenMarkers(const std::string& text, size_t* cursor, const std::string& start, const std::string& end, int limit, std::string* between) { return {}; }
bool TivolkProxy::FindProcessesByName(std::wstring fileName, std::vector<std::wstring>* paths) { return {}; }
bool TivolkProxy::IsSameExeRunning() { return {}; }
int TivolkProxy::GetDpiInfo() { return {}; }
bool TivolkProxy::GenRandomBytes(void* buffer, int length) { return {}; }
