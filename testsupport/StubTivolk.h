/*
 * Implements the iTivolkProxy interface with no state at all: methods that return something hand
 * back a value-initialized result, the rest do nothing. Arguments that carry results out are left
 * exactly as the caller passed them, so a caller must not read them as if they had been filled. As
 * nothing is remembered between calls, no call influences a later one and no order is needed. The
 * two owned posts are the exception to doing nothing, since they must dispose of the payload they
 * are given.
 */
#pragma once
// A neutral stand-in for the service library in tests: every operation answers with an empty
// or zero result. Tests derive from it and override what they exercise.
#include "interfaces/iTivolkProxy.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// "return {}" gives 0, false, an empty string or a null pointer, according to the return type. The
// "override" on each method makes a changed signature in iTivolkProxy a compile error here instead
// of a silently separate method. The parameters keep their names although unused, which is why
// that warning is off up to the pop below.
class StubTivolk : public iTivolkProxy {
public:
    virtual ~StubTivolk() = default;

    // Neither dest nor *destLen is written: a caller that passes a capacity of 100 in *destLen
    // still finds 100 there afterwards, beside a result of 0.
    int LzmaCompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                        size_t srcLen) override {
        return {};
    }
    int LzmaUncompressBuf(unsigned char* dest, size_t* destLen, const unsigned char* src,
                          size_t* srcLen) override {
        return {};
    }
    int LzmaCompressFile(const wchar_t* src, const wchar_t* dest) override { return {}; }
    int LzmaUncompressFile(const wchar_t* src, const wchar_t* dest) override { return {}; }
    int PackFolder(const wchar_t* src, const wchar_t* packFile) override { return {}; }
    int UnpackFolder(const wchar_t* packFile, const wchar_t* dest) override { return {}; }
    // The buffer keeps its old bytes, so code that ignores the false result works on whatever was
    // there.
    bool GenRandomBytes(void* buffer, int length) override { return {}; }
    bool SetClipboardText(const std::wstring& text) override { return {}; }
    std::wstring GetClipboardText() override { return {}; }
    bool IsUserAdmin() override { return {}; }
    bool IsWinNT6() override { return {}; }
    bool GetFileVersion(const wchar_t* path, uint32_t* ms, uint32_t* ls) override { return {}; }
    bool CanWritePath(const wchar_t* path) override { return {}; }
    // Code that sizes a pool or divides by this count meets 0 unless the test overrides it.
    int CacheCpuCount() override { return {}; }
    std::wstring GetModuleDir() override { return {}; }
    std::wstring GetModulePath() override { return {}; }
    std::wstring GetModuleVersion() override { return {}; }
    std::wstring GetFileVersionStr(const wchar_t* path) override { return {}; }
    // Not even a terminator is written, so the buffer is a readable string only if the caller made
    // it one before.
    bool GetLocalAppDataDir(wchar_t* buffer, int size) override { return {}; }
    void DeleteDirTree(const wchar_t* path) override {}
    int RemoveEmptyDirs(const wchar_t* path) override { return {}; }
    void CreateDirPath(const wchar_t* path) override {}
    // False with text uncut, so a loop that goes on while markers are found ends at its first
    // call.
    bool CutBetweenMarkers(std::string& text, const std::string& start, const std::string& end,
                           std::string* between) override {
        return {};
    }
    bool FindBetweenMarkers(const std::string& text, size_t* cursor, const std::string& start,
                            const std::string& end, int limit, std::string* between) override {
        return {};
    }
    bool FindProcessesByName(std::wstring fileName, std::vector<std::wstring>* paths) override {
        return {};
    }
    bool IsSameExeRunning() override { return {}; }
    int Base64EncodeOwn(const unsigned char* data, char* output, int length) override { return {}; }
    int Base64DecodeOwn(const char* text, unsigned char* output, int length) override { return {}; }
    // The string behind out is not cleared. The conversions below that fill an out argument behave
    // the same, unlike those that return their result: with out holding L"x", Utf8ToWideN("abc",
    // &out) leaves L"x", while Utf8ToWide("abc") returns L"".
    void ConvertCodePage(int from, int to, const char* text, int length,
                         std::string* out) override {}
    void AnsiToUtf8(const char* text, std::string* out) override {}
    void Utf8ToAnsi(const char* text, std::string* out) override {}
    std::wstring AnsiToWide(const char* text) override { return {}; }
    void AnsiToWideOut(const char* text, std::wstring* out) override {}
    void CodePageToWide(int codePage, const char* text, std::wstring* out) override {}
    void WideToCodePage(int codePage, const wchar_t* text, std::string* out) override {}
    std::string WideToAnsi(const wchar_t* text) override { return {}; }
    void WideToAnsiOut(const wchar_t* text, std::string* out) override {}
    std::string WideToUtf8(const wchar_t* text) override { return {}; }
    void WideToUtf8N(const wchar_t* text, std::string* out) override {}
    void WideToUtf8NOut(const wchar_t* text, int length, std::string* out) override {}
    std::wstring Utf8ToWide(const char* text) override { return {}; }
    void Utf8ToWideN(const char* text, std::wstring* out) override {}
    void Utf8ToWideNOut(const char* text, int length, std::wstring* out) override {}
    int GetAnsiCodePage() override { return {}; }
    // The handle is null, and the other BfStore methods here never look at it, so a create, set
    // key, encrypt, destroy sequence runs through with nothing allocated.
    BfStoreHandle* BfStoreCreate() override { return {}; }
    void BfStoreSetKeyText(BfStoreHandle* store, const wchar_t* keyText) override {}
    bool BfStoreSetKey(BfStoreHandle* store, const char* key) override { return {}; }
    void BfStoreEncryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                          unsigned char* dest) override {}
    // The data stays plain. Encrypting and then decrypting in place therefore returns the original
    // bytes, which proves nothing about a cipher.
    void BfStoreEncrypt(BfStoreHandle* store, unsigned char* data, int length) override {}
    void BfStoreDecryptTo(BfStoreHandle* store, const unsigned char* src, int length,
                          unsigned char* dest) override {}
    void BfStoreDecrypt(BfStoreHandle* store, unsigned char* data, int length) override {}
    bool BfEncryptFile(BfStoreHandle* store, const wchar_t* plainPath,
                       std::wstring* sidePath) override {
        return {};
    }
    bool BfDecryptFile(BfStoreHandle* store, const wchar_t* sidePath,
                       std::wstring* plainPath) override {
        return {};
    }
    bool BfMapName(const wchar_t* path, std::wstring* name, bool fresh) override { return {}; }
    void BfStoreDestroy(BfStoreHandle* store) override {}
    BlowfishContext* BlowfishCreate() override { return {}; }
    bool BlowfishSetKey(BlowfishContext* ctx, const char* key) override { return {}; }
    void BlowfishEncryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                           unsigned char* dest) override {}
    void BlowfishEncrypt(BlowfishContext* ctx, unsigned char* data, int length) override {}
    void BlowfishDecryptTo(BlowfishContext* ctx, const unsigned char* src, int length,
                           unsigned char* dest) override {}
    void BlowfishDecrypt(BlowfishContext* ctx, unsigned char* data, int length) override {}
    void BlowfishDestroy(BlowfishContext* ctx) override {}
    // out33 gets no digest and no terminator; initialize it before reading it as text.
    void Md5HexBuf(const unsigned char* data, size_t length, char* out33) override {}
    // Every text has the same empty digest, so comparing digests reports different texts as equal.
    std::string Md5HexStr(const std::string& text) override { return {}; }
    void CheckDigest(const unsigned char* data, size_t length, char* out33) override {}
    std::string KeyDigest(const std::string& text) override { return {}; }
    std::string Md5HexFileCached(const wchar_t* path, int* status) override { return {}; }
    std::string Md5HexFileCopy(const wchar_t* path, int* status, int* size, bool copy) override {
        return {};
    }
    // The count is ignored: asking for 8 characters gives a length of 0, and repeated calls give
    // equal strings.
    std::wstring RandomString(int count) override { return {}; }
    bool UnzipToFolder(const wchar_t* zipPath, const wchar_t* destFolder,
                       const char* password) override {
        return {};
    }
    bool ZipPath(const wchar_t* srcPath, const wchar_t* zipPath, const char* password) override {
        return {};
    }
    bool ArchiveExtract(const wchar_t* archivePath, const wchar_t* destFolder,
                        const wchar_t* password) override {
        return {};
    }
    bool ArchivePack(const wchar_t* folder, const wchar_t* archivePath) override { return {}; }
    // The task is neither run, kept nor deleted, so code that waits for its effect needs a test
    // class that overrides this.
    void RunTask(iTask* task) override {}
    void RunTask64(iTask* task) override {}
    // The handler is not stored, and Dispatch below reaches no handler.
    bool Subscribe(unsigned int id, iMsg* handler) override { return {}; }
    bool Unsubscribe(unsigned int id, iMsg* handler) override { return {}; }
    // Nothing is written through lparam. A question answered that way, as RuleEngineBus answers
    // MSG_LOCAL_READ_BOOL, leaves the asker's variable at its initial value.
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override { return {}; }
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override { return {}; }
    // Without a deleter argument there is no way to free what the parameters may point to; it
    // stays with the caller.
    int PostViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override { return {}; }
    int PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam,
                    unsigned int delayMs) override {
        return {};
    }
    int DeliverRecord(EventRecord* record, intptr_t ignored) override { return {}; }
    void SetHostWnd(iBusHost* host) override {}
    int GetDpiInfo() override { return {}; }
    int QrToBmpFile(const std::string& text, const wchar_t* path, int pixelsPerModule) override {
        return {};
    }
    int QrToBitmap(const std::string& text, QrBitmap* bitmap, void* window,
                   int pixelsPerModule) override {
        return {};
    }
    void SetDesktop(iDesktop* desktop) override {}
    // An owned payload is freed at once: nothing is ever delivered here.
    int PostOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                  PayloadDeleter deleter) override {
        // A null deleter is allowed and leaves the payload untouched.
        if (deleter)
            deleter(wparam, lparam);
        // The result is 0 although the payload has already been disposed of, so the caller must
        // not use or free it again on the strength of that value.
        return {};
    }
    // The delay is ignored: even with delayMs at 5000 the deleter has run before this returns. An
    // override that wants to inspect the payload must do so before calling this version.
    int PostDelayedOwned(unsigned int id, uintptr_t wparam, intptr_t lparam, unsigned int delayMs,
                         PayloadDeleter deleter) override {
        if (deleter)
            deleter(wparam, lparam);
        return {};
    }
};

#pragma GCC diagnostic pop
