#pragma once
// Encrypted side files: a whole file enciphered with the value cipher into a ".bf" file that
// keeps the plain file's name, size and times in a fixed 296-byte header, and restored from
// it. A store object owns the keyed cipher, a pool of chunk buffers and runs the chunk
// pipeline (one reader-writer, up to four cipher workers) of each file run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/codec/Blowfish.h"
#include "interfaces/iTivolkProxy.h"

namespace tivolk {

// Side file layout: three FILETIMEs (creation, last access, last write), the plain size
// (u64), the plain file's name (UTF-8, 260 bytes, zero-filled), 4 reserved bytes, then the
// enciphered bytes filled with zeros up to whole 8-byte blocks.
inline constexpr std::size_t kSideHeaderSize = 296;
inline constexpr std::size_t kSideNameField = 260;
inline constexpr std::uint32_t kSideChunkSize = 16777216;

struct SideHeader {
    std::uint64_t creation = 0;  // FILETIME: 100 ns ticks since 1601-01-01 UTC
    std::uint64_t access = 0;
    std::uint64_t write = 0;
    std::uint64_t size = 0;
    std::string name;  // UTF-8 bytes, at most kSideNameField
};

void EncodeSideHeader(const SideHeader& header, unsigned char (&out)[kSideHeaderSize]);
SideHeader DecodeSideHeader(const unsigned char (&in)[kSideHeaderSize]);

// A side file of fileLength bytes fits its header when its content (fileLength - 296) lies
// between the stored size and the stored size + 8.
bool SideHeaderFits(const SideHeader& header, std::uint64_t fileLength);

// A stored name may only name a file inside the side file's folder.
bool IsSafeStoredName(const std::string& name);

// The UTF-8 text cut to at most maxBytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);

// The name rules; false when nothing exists at path. A side file (".bf", in any case) maps to
// its folder followed by the name stored in its header (false when the header does not fit the
// file or the name would leave the folder); any other path maps to a fresh random name in its
// folder when fresh is set, else to the path with its file name lower-cased and its extension
// replaced by ".bf". The folder is kept as given.
bool MapSideName(const std::wstring& path, std::wstring* name, bool fresh);

// Knobs of a run; the defaults are the production values.
struct SideRunOptions {
    int workers = 0;                           // 1..4; 0: by size and processor count
    std::uint32_t chunkSize = kSideChunkSize;  // a multiple of 8
    std::function<void()> afterHeader;         // called once the header is handled
};

class ChunkPool;

class BfStore {
public:
    BfStore();  // keyed with the built-in key, kServiceFrameKey (foundation/codec/CipherKeys.h)
    ~BfStore();
    BfStore(const BfStore&) = delete;
    BfStore& operator=(const BfStore&) = delete;

    // An empty text restores the built-in key; otherwise the text's UTF-8 bytes are the key.
    void SetKeyText(const wchar_t* text);
    bool SetKey(const char* key);
    std::shared_ptr<const Blowfish> Cipher() const;

    void EncryptTo(const unsigned char* src, int length, unsigned char* dest) const;
    void DecryptTo(const unsigned char* src, int length, unsigned char* dest) const;

    // Enciphers plainPath into *sidePath (empty: the side name); true when the side file is
    // complete. *sidePath is handed back.
    bool EncryptFile(const std::wstring& plainPath, std::wstring* sidePath);
    // Restores *plainPath (empty: the stored name in the side file's folder) from sidePath.
    bool DecryptFile(const std::wstring& sidePath, std::wstring* plainPath);

    void SetRunOptions(SideRunOptions options) { options_ = std::move(options); }

private:
    bool RunPipeline(int source, int dest, std::uint64_t readBytes, std::uint64_t totalSize,
                     std::int64_t offset, bool encipher);
    bool SetCipher(const unsigned char* key, std::size_t length);

    mutable std::mutex cipherLock_;
    std::shared_ptr<const Blowfish> cipher_;
    std::shared_ptr<ChunkPool> pool_;
    SideRunOptions options_;
};

// What BfStoreCreate hands out and BfStoreDestroy frees.
struct StoreHandle final : BfStoreHandle {
    BfStore* store = nullptr;
};

// The store of a handle that BfStoreCreate made; null for null.
inline BfStore* StoreOf(BfStoreHandle* handle) {
    return handle ? static_cast<StoreHandle*>(handle)->store : nullptr;
}

}  // namespace tivolk
