// Digests of buffers, texts and files, the file digest caches and random names.
#include "services/tivolk/Digest.h"

#include <fcntl.h>
#include <nettle/md5.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/Utf8Codec.h"
#include "platform/runtime/crt_rand.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kFilePiece = 65536;

// Needs room for 33 characters. Each byte gives two, high half first: 0x3F at index 0 puts '3' in
// out33[0] and 'F' in out33[1].
void PrintHex(const uint8_t* bytes, char* out33) {
    for (size_t i = 0; i < MD5_DIGEST_SIZE; ++i) {
        out33[2 * i] = kHex[bytes[i] >> 4];
        out33[2 * i + 1] = kHex[bytes[i] & 0x0F];
    }
    out33[2 * MD5_DIGEST_SIZE] = '\0';
}

void Md5(const void* data, size_t length, uint8_t* digest) {
    md5_ctx ctx;
    md5_init(&ctx);
    // With a length of 0 nothing is read through data, which may then be null; the result is the
    // MD5 of empty input.
    if (length > 0) {
        md5_update(&ctx, length, static_cast<const uint8_t*>(data));
    }
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
}

// Digests an open file from its start in pieces of 64 KiB. False on a read error.
bool Md5OfFile(FILE* file, char* out33, uint64_t* length) {
    std::vector<uint8_t> piece(kFilePiece);
    md5_ctx ctx;
    md5_init(&ctx);
    uint64_t total = 0;
    for (;;) {
        const size_t got = std::fread(piece.data(), 1, piece.size(), file);
        md5_update(&ctx, got, piece.data());
        total += got;
        // A short read means end of file or an error, told apart by ferror below. A file of
        // exactly 65536 bytes takes a second read, which returns 0 and ends the loop.
        if (got < piece.size()) {
            break;
        }
    }
    if (std::ferror(file)) {
        return false;
    }
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    PrintHex(digest, out33);
    *length = total;
    return true;
}

// Creation time (the modification time where the file system keeps none), last-write time
// and size, as "%4d%02d%02d%02d%02d%2d-%4d%02d%02d%02d%02d%2d-%d-%d" in local time; empty
// when no file is found.
std::string FileSignature(const std::string& path) {
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &sx) != 0) {
        return {};
    }
    const time_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    const time_t written = sx.stx_mtime.tv_sec;
    struct tm c {};
    struct tm w {};
    localtime_r(&created, &c);
    localtime_r(&written, &w);
    char text[128];
    // The size is printed as its upper and lower 32-bit halves, each a signed int: 5 GiB
    // (5368709120) ends the text with "1-1073741824", and 3 GiB with "0--1073741824".
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%2d-%4d%02d%02d%02d%02d%2d-%d-%d",
                  c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec,
                  w.tm_year + 1900, w.tm_mon + 1, w.tm_mday, w.tm_hour, w.tm_min, w.tm_sec,
                  static_cast<int>(static_cast<uint32_t>(sx.stx_size >> 32)),
                  static_cast<int>(static_cast<uint32_t>(sx.stx_size)));
    return text;
}

struct SizedDigest {
    int size = 0;
    std::string digest;
};

// Process-wide caches, made on first use and kept until the library is unloaded.
struct FileDigestCaches {
    std::mutex lock;
    std::unordered_map<std::string, std::string> byPathAndSignature;  // Md5HexFileCached
    std::unordered_map<std::string, SizedDigest> byPathKey;           // Md5HexFileCopy
};

FileDigestCaches& Caches() {
    // The object is never deleted, so no static destructor can tear the caches down while another
    // thread still uses them.
    static auto* caches = new FileDigestCaches;
    return *caches;
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset, empty or 260-byte and longer TMPDIR gives /tmp. Trailing slashes are then dropped,
    // so "/var/tmp//" becomes "/var/tmp", but a lone "/" stays.
    std::string folder = (tmp && *tmp && std::strlen(tmp) < 260) ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string RandomLetters(int count) {
    // A count below 1 still gives one letter, so the result is never empty.
    std::string letters(static_cast<size_t>(count < 1 ? 1 : count), 'a');
    for (char& c : letters) {
        c = static_cast<char>('a' + crt_rand() % 26);
    }
    return letters;
}

}  // namespace

void Md5HexText(const void* data, size_t length, char* out33) {
    uint8_t digest[MD5_DIGEST_SIZE];
    Md5(data, length, digest);
    PrintHex(digest, out33);
}

void CheckDigestText(const void* data, size_t length, char* out33) {
    uint8_t digest[MD5_DIGEST_SIZE];
    Md5(data, length, digest);
    for (unsigned i = 0; i < MD5_DIGEST_SIZE; ++i) {
        const unsigned b = digest[i];
        // For b = 200 at i = 1, t = 1 + 200 * 201 = 40201 and t >> 6 = 628; the sum 40829 modulo
        // 256 is 125, printed as "7D".
        const unsigned t = i + b * (b + i);
        digest[i] = static_cast<uint8_t>(t + (t >> 6));
    }
    PrintHex(digest, out33);
}

std::string KeyDigestText(const std::string& text) {
    char out[kDigestTextRoom];
    CheckDigestText(text.data(), text.size(), out);
    // The twelve positions are all different, so the order of the swaps does not matter. They lie
    // within 0 to 31, which leaves the terminating zero in place.
    static constexpr std::pair<int, int> kPairs[] = {{0, 7},   {2, 15}, {31, 4},
                                                     {10, 19}, {5, 26}, {13, 25}};
    for (const auto& [a, b] : kPairs) {
        std::swap(out[a], out[b]);
    }
    return std::string(out, 32);
}

}  // namespace tivolk

using namespace tivolk;

void TivolkProxy::Md5HexBuf(const unsigned char* data, size_t length, char* out33) {
    Md5HexText(data, length, out33);
}

std::string TivolkProxy::Md5HexStr(const std::string& text) {
    char out[kDigestTextRoom];
    Md5HexText(text.data(), text.size(), out);
    return std::string(out, 32);
}

void TivolkProxy::CheckDigest(const unsigned char* data, size_t length, char* out33) {
    CheckDigestText(data, length, out33);
}

std::string TivolkProxy::KeyDigest(const std::string& text) {
    return KeyDigestText(text);
}

// Status is 0 for a digest, 1 when the file could not be opened or read, and 2 when it was not
// found. Failures return a message in place of the digest, so callers tell them apart by status,
// which may be null.
std::string TivolkProxy::Md5HexFileCached(const wchar_t* path, int* status) {
    int ignored = 0;
    int& result = status ? *status : ignored;
    const std::string file = ::WideToUtf8(path);
    if (!WaitForPath(file)) {
        result = 2;
        return "NO_THIS_FILE";
    }
    // The signature is taken before the file is read. If a rewrite in between changes the
    // signature, the new digest is filed under the old key and the next call digests again.
    const std::string key = file + FileSignature(file);
    FileDigestCaches& caches = Caches();
    {
        std::lock_guard<std::mutex> hold(caches.lock);
        auto found = caches.byPathAndSignature.find(key);
        if (found != caches.byPathAndSignature.end()) {
            result = 0;
            return found->second;
        }
    }
    FILE* in = OpenRetry(file, "rb");
    char digest[kDigestTextRoom];
    uint64_t length = 0;
    const bool read = in && Md5OfFile(in, digest, &length);
    CloseFile(in);
    if (!read) {
        result = 1;
        return "OPEN_FILE_FAILED";
    }
    result = 0;
    // The lock is not held during the read, so two threads may digest the same file at once; the
    // later one simply replaces the entry.
    std::lock_guard<std::mutex> hold(caches.lock);
    caches.byPathAndSignature[key] = digest;
    return digest;
}

// Tries the cache, then the file itself, then, if copy is true, a temporary copy digested by
// calling itself with copy false. Status is as in Md5HexFileCached, with 3 added for a failed
// copy; size is 0 whenever no digest is returned.
std::string TivolkProxy::Md5HexFileCopy(const wchar_t* path, int* status, int* size, bool copy) {
    int ignoredStatus = 0;
    int ignoredSize = 0;
    int& result = status ? *status : ignoredStatus;
    int& bytes = size ? *size : ignoredSize;
    const std::string file = ::WideToUtf8(path);
    if (!WaitForPath(file)) {
        result = 2;
        bytes = 0;
        return "NO_THIS_FILE";
    }
    // Keyed by the path and the file's signature, so a rewritten file is digested again.
    const std::string key = KeyDigestText(file) + FileSignature(file);
    FileDigestCaches& caches = Caches();
    {
        std::lock_guard<std::mutex> hold(caches.lock);
        auto found = caches.byPathKey.find(key);
        if (found != caches.byPathKey.end()) {
            result = 0;
            bytes = found->second.size;
            return found->second.digest;
        }
    }
    FILE* in = OpenRetry(file, "rb");
    char digest[kDigestTextRoom];
    uint64_t length = 0;
    const bool read = in && Md5OfFile(in, digest, &length);
    CloseFile(in);
    if (read) {
        result = 0;
        bytes = static_cast<int>(length);
        // The nested call on a temporary copy skips this store, so no entry is left under a random
        // temporary name.
        if (copy) {
            std::lock_guard<std::mutex> hold(caches.lock);
            caches.byPathKey[key] = SizedDigest{bytes, digest};
        }
        return digest;
    }
    result = 1;
    bytes = 0;
    if (!copy) {
        return "OPEN_FILE_FAILED";
    }

    // The file may be held open by another program: digest a copy of it instead.
    namespace fs = std::filesystem;
    // The name has 6 to 15 random letters; a file that already has it is overwritten by the copy.
    const std::string temp = TempFolder() + "/" + RandomLetters(6 + crt_rand() % 10);
    std::error_code error;
    if (!fs::copy_file(file, temp, fs::copy_options::overwrite_existing, error) || error) {
        result = 3;
        return "COPY_FILE_FAILED";
    }
    // copy_file carries over the source's permissions, so the copy of a read-only file would be
    // read-only too.
    fs::permissions(temp, fs::perms::owner_write, fs::perm_options::add, error);
    const std::wstring tempWide = ::Utf8ToWide(temp);
    // Passing false limits the nesting to one level. No lock may be held here, because the nested
    // call takes the same non-recursive mutex. Its status and size go straight to this call's
    // results.
    std::string answer = Md5HexFileCopy(tempWide.c_str(), &result, &bytes, false);
    fs::remove(temp, error);
    if (result == 0) {
        std::lock_guard<std::mutex> hold(caches.lock);
        // Stored under the original file's key, so the next call for the unchanged file needs
        // neither a read nor a copy.
        caches.byPathKey[key] = SizedDigest{bytes, answer};
    }
    return answer;
}

std::wstring TivolkProxy::RandomString(int count) {
    const std::string letters = RandomLetters(count);
    // The letters are all a to z, so widening them one by one is exact.
    return std::wstring(letters.begin(), letters.end());
}
