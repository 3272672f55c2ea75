#pragma once
// The service library's one interface. Every module obtains an instance with the library's
// "NewInstance" and releases it with "DeleteInstance"; the operations keep this order.
// Paths are NUL-terminated wide texts using '/' as separator; program and folder paths
// that the library hands out end with '/'.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/iBusHost.h"
#include "interfaces/iDesktop.h"
#include "interfaces/iMsg.h"
#include "interfaces/iTask.h"
#include "platform/runtime/PlatformRt.h"

// Frees the payload of a posted message that owns it; called with the message's wparam and
// lparam. A plain function, so that it can be carried through any module.
using PayloadDeleter = void (*)(uintptr_t wparam, intptr_t lparam);

// The handles that the library makes and frees: a caller only hands them back. What one holds
// is the library's own (services/tivolk derives its records from them).
struct BfStoreHandle {  // encrypted side-file store
protected:
    BfStoreHandle() = default;
    ~BfStoreHandle() = default;
};
struct BlowfishContext {  // borrowed value-cipher context
protected:
    BlowfishContext() = default;
    ~BlowfishContext() = default;
};

// A QR code drawn as 32-bit pixels 0x00RRGGBB, rows top to bottom.
struct QrBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class VARNEL_INTERFACE iTivolkProxy {
public:
    // Compression (LZMA)
    virtual int LzmaCompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                                size_t srcLen) = 0;
    virtual int LzmaUncompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                                  size_t* srcLen) = 0;
    virtual int LzmaCompressFile(const wchar_t* src, const wchar_t* dest) = 0;
    virtual int LzmaUncompressFile(const wchar_t* src, const wchar_t* dest) = 0;
    // Folder packs
    virtual int PackFolder(const wchar_t* src, const wchar_t* packFile) = 0;
    virtual int UnpackFolder(const wchar_t* packFile, const wchar_t* dest) = 0;
    virtual bool GenRandomBytes(void* buffer, int length) = 0;
    // System, path and file queries
    virtual bool SetClipboardText(const std::wstring& text) = 0;
    virtual std::wstring GetClipboardText() = 0;
    virtual bool IsUserAdmin() = 0;
    virtual bool IsWinNT6() = 0;
    virtual bool GetFileVersion(const wchar_t* path, uint32_t* ms, uint32_t* ls) = 0;
    virtual bool CanWritePath(const wchar_t* path) = 0;
    virtual int CacheCpuCount() = 0;
    virtual std::wstring GetModuleDir() = 0;
    virtual std::wstring GetModulePath() = 0;
    virtual std::wstring GetModuleVersion() = 0;
    virtual std::wstring GetFileVersionStr(const wchar_t* path) = 0;
    virtual bool GetLocalAppDataDir(wchar_t* buffer, int size) = 0;
    virtual void DeleteDirTree(const wchar_t* path) = 0;
    virtual int RemoveEmptyDirs(const wchar_t* path) = 0;
    virtual void CreateDirPath(const wchar_t* path) = 0;
    virtual bool CutBetweenMarkers(std::string& text, const std::string& start,
                                   const std::string& end, std::string* between) = 0;
    virtual bool FindBetweenMarkers(const std::string& text, size_t* cursor,
                                    const std::string& start, const std::string& end, int limit,
                                    std::string* between) = 0;
    virtual bool FindProcessesByName(std::wstring fileName, std::vector<std::wstring>* paths) = 0;
    virtual bool IsSameExeRunning() = 0;
    // Own base64
    virtual int Base64EncodeOwn(const unsigned char* data, char* output, int length) = 0;
    virtual int Base64DecodeOwn(const char* text, unsigned char* output, int length) = 0;
    // Text conversions
    virtual void ConvertCodePage(int from, int to, const char* text, int length,
                                 std::string* out) = 0;
    virtual void AnsiToUtf8(const char* text, std::string* out) = 0;
    virtual void Utf8ToAnsi(const char* text, std::string* out) = 0;
    virtual std::wstring AnsiToWide(const char* text) = 0;
    virtual void AnsiToWideOut(const char* text, std::wstring* out) = 0;
    virtual void CodePageToWide(int codePage, const char* text, std::wstring* out) = 0;
    virtual void WideToCodePage(int codePage, const wchar_t* text, std::string* out) = 0;
    virtual std::string WideToAnsi(const wchar_t* text) = 0;
    virtual void WideToAnsiOut(const wchar_t* text, std::string* out) = 0;
    virtual std::string WideToUtf8(const wchar_t* text) = 0;
    virtual void WideToUtf8N(const wchar_t* text, std::string* out) = 0;
    virtual void WideToUtf8NOut(const wchar_t* text, int length, std::string* out) = 0;
    virtual std::wstring Utf8ToWide(const char* text) = 0;
    virtual void Utf8ToWideN(const char* text, std::wstring* out) = 0;
    virtual void Utf8ToWideNOut(const char* text, int length, std::wstring* out) = 0;
    virtual int GetAnsiCodePage() = 0;
    // Encrypted side files
    virtual BfStoreHandle* BfStoreCreate() = 0;
    virtual void BfStoreSetKeyText(BfStoreHandle* store, const wchar_t* keyText) = 0;
    virtual bool BfStoreSetKey(BfStoreHandle* store, const char* key) = 0;
    virtual void BfStoreEncryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                                  unsigned char* dest) = 0;
    virtual void BfStoreEncrypt(BfStoreHandle* store, unsigned char* data, int length) = 0;
    virtual void BfStoreDecryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                                  unsigned char* dest) = 0;
    virtual void BfStoreDecrypt(BfStoreHandle* store, unsigned char* data, int length) = 0;
    virtual bool BfEncryptFile(BfStoreHandle* store, const wchar_t* plainPath,
                               std::wstring* sidePath) = 0;
    virtual bool BfDecryptFile(BfStoreHandle* store, const wchar_t* sidePath,
                               std::wstring* plainPath) = 0;
    virtual bool BfMapName(const wchar_t* path, std::wstring* name, bool fresh) = 0;
    virtual void BfStoreDestroy(BfStoreHandle* store) = 0;
    // Cipher contexts
    virtual BlowfishContext* BlowfishCreate() = 0;
    virtual bool BlowfishSetKey(BlowfishContext* ctx, const char* key) = 0;
    virtual void BlowfishEncryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                                   unsigned char* dest) = 0;
    virtual void BlowfishEncrypt(BlowfishContext* ctx, unsigned char* data, int length) = 0;
    virtual void BlowfishDecryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                                   unsigned char* dest) = 0;
    virtual void BlowfishDecrypt(BlowfishContext* ctx, unsigned char* data, int length) = 0;
    virtual void BlowfishDestroy(BlowfishContext* ctx) = 0;
    // Digests
    virtual void Md5HexBuf(const unsigned char* data, size_t length, char* out33) = 0;
    virtual std::string Md5HexStr(const std::string& text) = 0;
    virtual void CheckDigest(const unsigned char* data, size_t length, char* out33) = 0;
    virtual std::string KeyDigest(const std::string& text) = 0;
    virtual std::string Md5HexFileCached(const wchar_t* path, int* status) = 0;
    virtual std::string Md5HexFileCopy(const wchar_t* path, int* status, int* size, bool copy) = 0;
    virtual std::wstring RandomString(int count) = 0;
    // Archives
    virtual bool UnzipToFolder(const wchar_t* zipPath, const wchar_t* destFolder,
                               const char* password) = 0;
    virtual bool ZipPath(const wchar_t* srcPath, const wchar_t* zipPath, const char* password) = 0;
    virtual bool ArchiveExtract(const wchar_t* archivePath, const wchar_t* destFolder,
                                const wchar_t* password) = 0;
    virtual bool ArchivePack(const wchar_t* folder, const wchar_t* archivePath) = 0;
    // Worker pools
    virtual void RunTask(iTask* task) = 0;
    virtual void RunTask64(iTask* task) = 0;
    // Event bus
    virtual bool Subscribe(unsigned int id, iMsg* handler) = 0;
    virtual bool Unsubscribe(unsigned int id, iMsg* handler) = 0;
    virtual int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) = 0;
    virtual int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) = 0;
    virtual int PostViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) = 0;
    virtual int PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam,
                            unsigned int delayMs) = 0;
    virtual int DeliverRecord(EventRecord* record, intptr_t ignored) = 0;
    virtual void SetHostWnd(iBusHost* host) = 0;
    virtual int GetDpiInfo() = 0;
    // QR codes
    virtual int QrToBmpFile(const std::string& text, const wchar_t* path, int pixelsPerModule) = 0;
    virtual int QrToBitmap(const std::string& text, QrBitmap* bitmap, void* window,
                           int pixelsPerModule) = 0;

    // Operations added after the table above; they keep its order.
    // The desktop (clipboard, DPI) that the clipboard operations and GetDpiInfo use; null
    // removes it (see iDesktop.h).
    virtual void SetDesktop(iDesktop* desktop) = 0;
    // PostViaHost and PostDelayed for a message that owns its payload: `deleter` is called
    // exactly once, with the message's wparam and lparam, when the message ends: after its
    // handlers have run (they only borrow the payload), or when the post is refused, dropped
    // or never delivered (no host, the host's loop ended, the bus was torn down, no bus can be
    // made). A delayed post absorbed by a pending twin carries the same payload: the pending
    // message keeps it. A null deleter makes them the plain operations.
    virtual int PostOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                          PayloadDeleter deleter) = 0;
    virtual int PostDelayedOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                                 unsigned int delayMs, PayloadDeleter deleter) = 0;

protected:
    ~iTivolkProxy() = default;
};

// Entry points of the library, looked up by name.
using NewInstanceFn = iTivolkProxy* (*)();
using DeleteInstanceFn = void (*)(iTivolkProxy*);
