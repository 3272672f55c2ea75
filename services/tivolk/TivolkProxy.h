/*
 * Gathers the operations of the library's components in one class, so that a caller needs a single
 * interface pointer. A text conversion settles the length of its input and calls the free
 * functions in `tivolk`; a task goes to one of two process-wide worker pools. Results come back as
 * return values, through an output pointer or in a raw buffer of the caller. Cipher and store
 * state travels as a handle argument, as the class has no field to keep it in.
 */
#pragma once
// The implementation of the service interface. It holds no data: every instance is
// interchangeable and all state lives in process-wide objects of the library. The
// operations are defined in the source file of the component that provides them.
#include "interfaces/iTivolkProxy.h"

// `override` compiles just when the base declares a matching virtual, so a signature changed here
// has to change in `iTivolkProxy` too.
class TivolkProxy final : public iTivolkProxy {
public:
    int LzmaCompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                        size_t srcLen) override;  // LzmaCodec
    // `srcLen` is a pointer here but a plain value in LzmaCompressBuf, so this call is able to
    // change the caller's count; pass a variable that may be overwritten.
    int LzmaUncompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                          size_t* srcLen) override;                                 // LzmaCodec
    int LzmaCompressFile(const wchar_t* src, const wchar_t* dest) override;         // LzmaCodec
    int LzmaUncompressFile(const wchar_t* src, const wchar_t* dest) override;       // LzmaCodec
    int PackFolder(const wchar_t* src, const wchar_t* packFile) override;           // FolderPack
    int UnpackFolder(const wchar_t* packFile, const wchar_t* dest) override;        // FolderPack
    bool GenRandomBytes(void* buffer, int length) override;                         // SysQuery
    bool SetClipboardText(const std::wstring& text) override;                       // SysQuery
    std::wstring GetClipboardText() override;                                       // SysQuery
    bool IsUserAdmin() override;                                                    // SysQuery
    bool IsWinNT6() override;                                                       // SysQuery
    bool GetFileVersion(const wchar_t* path, uint32_t* ms, uint32_t* ls) override;  // SysQuery
    bool CanWritePath(const wchar_t* path) override;                                // SysQuery
    int CacheCpuCount() override;                                                   // SysQuery
    std::wstring GetModuleDir() override;                                           // SysQuery
    std::wstring GetModulePath() override;                                          // SysQuery
    std::wstring GetModuleVersion() override;                                       // SysQuery
    std::wstring GetFileVersionStr(const wchar_t* path) override;                   // SysQuery
    bool GetLocalAppDataDir(wchar_t* buffer, int size) override;                    // SysQuery
    void DeleteDirTree(const wchar_t* path) override;                               // SysQuery
    int RemoveEmptyDirs(const wchar_t* path) override;                              // SysQuery
    void CreateDirPath(const wchar_t* path) override;                               // SysQuery
    // `text` is a non-const reference, so the caller's string itself can change;
    // FindBetweenMarkers takes it const and has a separate `cursor` instead.
    bool CutBetweenMarkers(std::string& text, const std::string& start, const std::string& end,
                           std::string* between) override;  // SysQuery
    bool FindBetweenMarkers(const std::string& text, size_t* cursor, const std::string& start,
                            const std::string& end, int limit,
                            std::string* between) override;  // SysQuery
    bool FindProcessesByName(std::wstring fileName,
                             std::vector<std::wstring>* paths) override;  // SysQuery
    bool IsSameExeRunning() override;                                     // SysQuery
    // No size of `output` is passed in either Base64 call, so the caller must provide enough room
    // beforehand. The return value is the codec's, handed on unchanged.
    int Base64EncodeOwn(const unsigned char* data, char* output,
                        int length) override;  // TivolkProxy
    int Base64DecodeOwn(const char* text, unsigned char* output,
                        int length) override;  // TivolkProxy
    // With `from` equal to `to` the bytes are copied up to the NUL and `length` is ignored:
    // "abcdef" with length 3 gives "abcdef" from 936 to 936, but "abc" from 936 to 65001.
    // Otherwise -1 means up to the NUL, and a smaller number gives an empty result. Nothing
    // happens when `out` is null.
    void ConvertCodePage(int from, int to, const char* text, int length,
                         std::string* out) override;                                    // TextConv
    // Both sides are UTF-8, so well-formed text keeps its content. It still passes through wide
    // text, which is where ill-formed bytes get replaced; the same holds for Utf8ToAnsi.
    void AnsiToUtf8(const char* text, std::string* out) override;                       // TextConv
    void Utf8ToAnsi(const char* text, std::string* out) override;                       // TextConv
    std::wstring AnsiToWide(const char* text) override;                                 // TextConv
    void AnsiToWideOut(const char* text, std::wstring* out) override;                   // TextConv
    // A failed conversion and an empty or null `text` all leave an empty string in `*out`. A
    // caller that must tell them apart has to look at its input as well.
    void CodePageToWide(int codePage, const char* text, std::wstring* out) override;    // TextConv
    // One character that the target page lacks empties the whole result, not just its own place:
    // for 1252, "é" becomes the byte E9, but "é" followed by a Chinese character gives "".
    void WideToCodePage(int codePage, const wchar_t* text, std::string* out) override;  // TextConv
    std::string WideToAnsi(const wchar_t* text) override;                               // TextConv
    void WideToAnsiOut(const wchar_t* text, std::string* out) override;                 // TextConv
    std::string WideToUtf8(const wchar_t* text) override;                               // TextConv
    void WideToUtf8N(const wchar_t* text, std::string* out) override;                   // TextConv
    // `length` counts wide characters, not bytes: for L"abc", 2 gives "ab", -1 gives "abc" and -2
    // gives "". A length beyond the NUL stops at the NUL.
    void WideToUtf8NOut(const wchar_t* text, int length, std::string* out) override;    // TextConv
    std::wstring Utf8ToWide(const char* text) override;                                 // TextConv
    void Utf8ToWideN(const char* text, std::wstring* out) override;                     // TextConv
    // `length` counts bytes and may therefore split a character: "é" is the two bytes C3 A9, and a
    // length of 1 passes on C3 alone, which is ill-formed. Cut at character boundaries.
    void Utf8ToWideNOut(const char* text, int length, std::wstring* out) override;      // TextConv
    int GetAnsiCodePage() override;                                                     // TextConv
    // The handle is the only link between the store calls, so the caller has to keep it from here
    // until BfStoreDestroy.
    BfStoreHandle* BfStoreCreate() override;                                            // BfStore
    void BfStoreSetKeyText(BfStoreHandle* store, const wchar_t* keyText) override;      // BfStore
    bool BfStoreSetKey(BfStoreHandle* store, const char* key) override;                 // BfStore
    void BfStoreEncryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                          unsigned char* dest) override;                                  // BfStore
    void BfStoreEncrypt(BfStoreHandle* store, unsigned char* data, int length) override;  // BfStore
    void BfStoreDecryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                          unsigned char* dest) override;                                  // BfStore
    void BfStoreDecrypt(BfStoreHandle* store, unsigned char* data, int length) override;  // BfStore
    bool BfEncryptFile(BfStoreHandle* store, const wchar_t* plainPath,
                       std::wstring* sidePath) override;  // BfStore
    bool BfDecryptFile(BfStoreHandle* store, const wchar_t* sidePath,
                       std::wstring* plainPath) override;                          // BfStore
    bool BfMapName(const wchar_t* path, std::wstring* name, bool fresh) override;  // BfStore
    void BfStoreDestroy(BfStoreHandle* store) override;                            // BfStore
    BlowfishContext* BlowfishCreate() override;                                    // CipherContext
    bool BlowfishSetKey(BlowfishContext* ctx, const char* key) override;           // CipherContext
    // The `To` form reads a const source and writes to a separate `dest`, for which no size is
    // passed; BlowfishEncrypt works on the caller's `data` itself.
    void BlowfishEncryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                           unsigned char* dest) override;  // CipherContext
    void BlowfishEncrypt(BlowfishContext* ctx, unsigned char* data,
                         int length) override;  // CipherContext
    void BlowfishDecryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                           unsigned char* dest) override;  // CipherContext
    void BlowfishDecrypt(BlowfishContext* ctx, unsigned char* data,
                         int length) override;            // CipherContext
    void BlowfishDestroy(BlowfishContext* ctx) override;  // CipherContext
    // No size goes with `out33`. An MD5 in hex has 32 digits, and a terminating NUL makes 33.
    void Md5HexBuf(const unsigned char* data, size_t length, char* out33) override;    // Digest
    std::string Md5HexStr(const std::string& text) override;                           // Digest
    void CheckDigest(const unsigned char* data, size_t length, char* out33) override;  // Digest
    std::string KeyDigest(const std::string& text) override;                           // Digest
    std::string Md5HexFileCached(const wchar_t* path, int* status) override;           // Digest
    std::string Md5HexFileCopy(const wchar_t* path, int* status, int* size,
                               bool copy) override;  // Digest
    std::wstring RandomString(int count) override;   // Digest
    bool UnzipToFolder(const wchar_t* zipPath, const wchar_t* destFolder,
                       const char* password) override;  // Archive
    bool ZipPath(const wchar_t* srcPath, const wchar_t* zipPath,
                 const char* password) override;  // Archive
    bool ArchiveExtract(const wchar_t* archivePath, const wchar_t* destFolder,
                        const wchar_t* password) override;                         // Archive
    bool ArchivePack(const wchar_t* folder, const wchar_t* archivePath) override;  // Archive
    // Blocks until a worker of the shared pool has taken the task, not until the task is done. The
    // pool grows on demand up to 4 * CPUs + 8 workers, so 4 CPUs give 24 unless kMinPoolLimit is
    // higher; beyond that the caller waits for one to come free. A null task is ignored. The task
    // must stay alive until its Released() is called, which also follows when Execute throws. If
    // the process is exiting and there is no pool, Refused() is called instead and Execute does
    // not run.
    void RunTask(iTask* task) override;                                            // WorkerPool
    // Works like RunTask on a separate pool with the limit kWidePoolLimit, so tasks that fill one
    // pool do not hold up the other. A task that submits another to its own full pool keeps its
    // worker occupied while it waits, so tasks should not all do that at once. Shutting a pool
    // down calls Stop() on each task still held, possibly before its Execute has begun, and that
    // Execute still runs; a task must cope with this order.
    void RunTask64(iTask* task) override;                                          // WorkerPool
    bool Subscribe(unsigned int id, iMsg* handler) override;                       // EventBus
    bool Unsubscribe(unsigned int id, iMsg* handler) override;                     // EventBus
    // `wparam` and `lparam` have the integer types that are wide enough to hold a pointer, so
    // either can carry one.
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override;     // EventBus
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override;  // EventBus
    int PostViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override;  // EventBus
    int PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam,
                    unsigned int delayMs) override;                     // EventBus
    int DeliverRecord(EventRecord* record, intptr_t ignored) override;  // EventBus
    void SetHostWnd(iBusHost* host) override;                           // EventBus
    int GetDpiInfo() override;                                          // SysQuery
    int QrToBmpFile(const std::string& text, const wchar_t* path,
                    int pixelsPerModule) override;  // QrCode
    int QrToBitmap(const std::string& text, QrBitmap* bitmap, void* window,
                   int pixelsPerModule) override;  // QrCode
    void SetDesktop(iDesktop* desktop) override;   // SysQuery
    // Unlike PostViaHost, this and PostDelayedOwned take a `deleter` along with the arguments.
    int PostOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                  PayloadDeleter deleter) override;  // EventBus
    int PostDelayedOwned(unsigned int id, uintptr_t wparam, intptr_t lparam, unsigned int delayMs,
                         PayloadDeleter deleter) override;  // EventBus
};
