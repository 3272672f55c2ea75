// Not built yet: every operation answers with its neutral failure result.
#include "services/tivolk/TivolkProxy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

bool TivolkProxy::UnzipToFolder(const wchar_t* zipPath, const wchar_t* destFolder, const char* password) { return {}; }
bool TivolkProxy::ZipPath(const wchar_t* srcPath, const wchar_t* zipPath, const char* password) { return {}; }
bool TivolkProxy::ArchiveExtract(const wchar_t* archivePath, const wchar_t* destFolder, const wchar_t* password) { return {}; }
bool TivolkProxy::ArchivePack(const wchar_t* folder, const wchar_t* archivePath) { return {}; }
