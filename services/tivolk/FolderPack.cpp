// Folder pack files.
//
// Uncompressed pack: the data area (every file's bytes back to back, in scan order), the text
// of the node tree, then the offset of that text (32 bits little-endian). The file holds the
// LZMA stream of that, then its size (32 bits, most significant byte first), then the 5
// property bytes.
//
// Each node of the tree stands for one folder or file and carries "fd", the 36-byte entry
// record in the own base64 form, and "fn", the entry's name. Entry record, little-endian:
// flags (2 file, 4 folder), creation, last-access and last-write times (100 ns units since
// 1601), offset and length of the file's bytes in the data area.
//
// Linux keeps no settable creation time: a pack stores the birth time when the file system
// reports one (else the last-write time), and unpacking restores the access and
// modification times only.
#include "services/tivolk/FolderPack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/codec/OwnBase64.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/LzmaCodec.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {
namespace {

constexpr uint32_t kFlagFile = 2;
constexpr uint32_t kFlagFolder = 4;
constexpr size_t kRecordSize = 36;
constexpr size_t kTrailerSize = 4 + kLzmaPropsSize;  // size field + properties

using Bytes = std::vector<unsigned char>;

struct Entry {
    uint32_t flags = 0;
    FileTimes times;  // 0: none recorded
    uint32_t offset = 0;
    uint32_t length = 0;
    std::string name;
    std::vector<Entry> children;
};

enum class ReadResult { kOk, kError, kTooLarge };

// Reads the whole file onto out, which may not grow beyond limit bytes.
ReadResult ReadAllOnto(int fd, Bytes& out, uint64_t limit) {
    unsigned char piece[65536];
    for (uint64_t position = 0;;) {
        const int64_t n = ReadAt(fd, piece, sizeof piece, position);
        if (n < 0)
            return ReadResult::kError;
        if (n == 0)
            return ReadResult::kOk;
        if (out.size() + static_cast<size_t>(n) > limit)
            return ReadResult::kTooLarge;
        out.insert(out.end(), piece, piece + n);
        position += static_cast<uint64_t>(n);
    }
}

// ---- Scan ----

struct ScanState {
    Bytes data;
    bool tooLarge = false;
    bool tooDeep = false;  // more levels than unpacking reads back
};

void ScanFile(const std::string& path, Entry& e, ScanState& st) {
    e.flags = kFlagFile;
    ReadFileTimes(path, &e.times);
    if (st.tooLarge)
        return;
    const int fd = OpenRetryFd(path, O_RDONLY);
    if (fd < 0)
        return;
    const size_t before = st.data.size();
    struct stat info {};
    if (::fstat(fd, &info) == 0 &&
        uint64_t{before} + static_cast<uint64_t>(info.st_size) > kPackSizeLimit) {
        st.tooLarge = true;  // refused without reading it
        ::close(fd);
        return;
    }
    const ReadResult res = ReadAllOnto(fd, st.data, kPackSizeLimit);
    if (res != ReadResult::kOk) {
        // The pack would outgrow what unpacking accepts; a read error keeps no bytes.
        st.tooLarge = res == ReadResult::kTooLarge;
        st.data.resize(before);
    }
    ::close(fd);
    e.offset = static_cast<uint32_t>(before);
    e.length = static_cast<uint32_t>(st.data.size() - before);
}

// depth: the entry's level in the tree, 1 for the root.
void Scan(const std::string& path, Entry& e, ScanState& st, int depth) {
    if (depth > serialize_utf8::kMaxDepth) {
        st.tooDeep = true;
        return;
    }
    struct stat ls {};
    if (::lstat(path.c_str(), &ls) != 0)
        return;
    const size_t slash = path.rfind('/');
    e.name = WideToUtf8(Utf8ToWide(slash == std::string::npos ? path : path.substr(slash + 1)));

    struct stat target = ls;
    if (S_ISLNK(ls.st_mode)) {
        // A link to a file packs the file; links to folders below the root are not followed
        // (no cycles). The source path itself may name its folder through a link.
        if (::stat(path.c_str(), &target) != 0 || (depth > 1 && !S_ISREG(target.st_mode)))
            return;
    }
    if (S_ISREG(target.st_mode)) {
        ScanFile(path, e, st);
        return;
    }
    if (!S_ISDIR(target.st_mode))
        return;  // devices, pipes, sockets: neither flag

    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        e.children.emplace_back();
        Scan(path + "/" + item->d_name, e.children.back(), st, depth + 1);
    }
    ::closedir(dir);
    e.flags = kFlagFolder;
    ReadFileTimes(path, &e.times);
}

// ---- Records and the tree ----

using plat::LoadLe;
using plat::StoreLe;

std::string EncodeRecord(const Entry& e) {
    unsigned char rec[kRecordSize];
    StoreLe<uint32_t>(rec, e.flags);
    StoreLe<uint64_t>(rec + 4, e.times.created);
    StoreLe<uint64_t>(rec + 12, e.times.accessed);
    StoreLe<uint64_t>(rec + 20, e.times.written);
    StoreLe<uint32_t>(rec + 28, e.offset);
    StoreLe<uint32_t>(rec + 32, e.length);
    char text[kRecordSize / 3 * 4 + 1];
    const int n = OwnBase64EncodeBuf(text, rec, static_cast<int>(kRecordSize));
    return std::string(text, static_cast<size_t>(n));
}

void DecodeRecord(const std::string& text, Entry& e) {
    unsigned char rec[kRecordSize] = {};
    if (!text.empty() && text.size() < static_cast<size_t>(INT32_MAX)) {
        std::vector<unsigned char> buf(3 * text.size() / 4 + 1);
        const int n = OwnBase64DecodeBuf(buf.data(), text.data(), static_cast<int>(text.size()));
        std::memcpy(rec, buf.data(), std::min(static_cast<size_t>(n), kRecordSize));
    }
    e.flags = LoadLe<uint32_t>(rec);
    e.times.created = LoadLe<uint64_t>(rec + 4);
    e.times.accessed = LoadLe<uint64_t>(rec + 12);
    e.times.written = LoadLe<uint64_t>(rec + 20);
    e.offset = LoadLe<uint32_t>(rec + 28);
    e.length = LoadLe<uint32_t>(rec + 32);
}

void ToNode(const Entry& e, serialize_utf8& node) {
    node.set_attr("fd", EncodeRecord(e));
    node.set_attr("fn", e.name);
    for (const Entry& child : e.children)
        ToNode(child, *node.add_child("fd"));
}

void FromNode(const serialize_utf8& node, Entry& e) {
    DecodeRecord(node.get_attr("fd"), e);
    e.name = node.get_attr("fn");
    e.children.resize(node.children().size());
    for (size_t i = 0; i < e.children.size(); ++i)
        FromNode(*node.children()[i], e.children[i]);
}

// ---- Writing out ----

// A name that stays one level below its parent folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// False when a file could be made but not written or closed (its partial bytes are taken
// away again; nothing after it is written).
bool WriteOut(const Entry& e, const std::string& path, const unsigned char* data, uint64_t dataLen,
              bool isRoot) {
    // The destination itself may be named through a link; a link already standing at a
    // child's place is not followed.
    if (e.flags & kFlagFolder) {
        if (isRoot) {
            std::error_code ec;
            std::filesystem::create_directories(path, ec);
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0)
                return true;
        } else if (!MakeFolderNoFollow(path)) {
            return true;
        }
        for (const Entry& child : e.children) {
            if (IsPlainName(child.name) &&
                !WriteOut(child, path + "/" + child.name, data, dataLen, false))
                return false;
        }
        RestoreFileTimes(path, e.times, isRoot);
    } else if (e.flags & kFlagFile) {
        // A file that cannot be made (a name too long, a folder in its place, ...) is skipped.
        const int fd =
            isRoot ? OpenRetryFd(path, O_WRONLY | O_CREAT | O_TRUNC) : CreateFileNoFollow(path);
        if (fd < 0)
            return true;
        // Bytes that would lie beyond the data area are not written: the file stays empty.
        bool ok =
            uint64_t{e.offset} + e.length > dataLen || WriteAt(fd, data + e.offset, e.length, 0);
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(path.c_str());
            return false;
        }
        RestoreFileTimes(path, e.times, isRoot);
    }
    return true;
}

std::string TrimmedPath(const wchar_t* path) {
    std::string s = WideToUtf8(path);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Reads the whole pack file; false when it is missing, unreadable or longer than any pack.
bool ReadPackFile(const std::string& path, Bytes& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = OpenRetryFd(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok =
        ReadAllOnto(fd, out, LzmaStreamBound(kPackSizeLimit) + kTrailerSize) == ReadResult::kOk;
    ::close(fd);
    return ok;
}

}  // namespace

}  // namespace tivolk

using namespace tivolk;

// 0 when the pack file was written; -1 when it was not (the pack would exceed the size or the
// folder depth that unpacking accepts, or the file could not be written: whatever stood under
// its name stays).
int TivolkProxy::PackFolder(const wchar_t* src, const wchar_t* packFile) {
    if (!src || !packFile)
        return -1;
    ScanState st;
    st.data.reserve(1 << 20);
    Entry root;
    Scan(TrimmedPath(src), root, st, 1);
    if (st.tooLarge || st.tooDeep)
        return -1;

    serialize_utf8 tree("fd");
    ToNode(root, tree);
    const std::string text = tree.generate(false);
    const uint64_t packSize = uint64_t{st.data.size()} + text.size() + 4;
    if (packSize > kPackSizeLimit)
        return -1;

    Bytes plain = std::move(st.data);
    const uint32_t textOffset = static_cast<uint32_t>(plain.size());
    plain.insert(plain.end(), text.begin(), text.end());
    plain.resize(plain.size() + 4);
    StoreLe<uint32_t>(plain.data() + plain.size() - 4, textOffset);

    Bytes out;
    unsigned char props[kLzmaPropsSize];
    size_t room = LzmaStreamBound(plain.size());
    int res = kLzmaOutputFull;
    while (res == kLzmaOutputFull) {
        out.resize(room + kTrailerSize);
        size_t len = room;
        res = LzmaEncodeRaw(out.data(), &len, plain.data(), plain.size(), props);
        if (res == kLzmaOk)
            out.resize(len);
        room *= 2;
    }
    if (res != kLzmaOk)
        return -1;
    plat::AppendBe(out, static_cast<uint32_t>(packSize));
    out.insert(out.end(), props, props + kLzmaPropsSize);

    // Written whole or not at all: a pack that was there stays until the new one is.
    plat::PendingFile pack(WideToUtf8(packFile));
    const std::string_view bytes(reinterpret_cast<const char*>(out.data()), out.size());
    return pack.Write(bytes) && pack.Commit() ? 0 : -1;
}

// 0 when the pack was read and written out; -1 when it is damaged, or when a file of it could
// be made but not written or closed (that file is taken away again; what was written before it
// stays). Entries that cannot be made (a name that would leave the destination, a link or a
// folder in a file's place, a name too long) are skipped.
int TivolkProxy::UnpackFolder(const wchar_t* packFile, const wchar_t* dest) {
    if (!packFile || !dest)
        return -1;
    const std::string destPath = TrimmedPath(dest);
    if (destPath.empty())
        return -1;
    Bytes file;
    if (!ReadPackFile(WideToUtf8(packFile), file) || file.size() < kTrailerSize)
        return -1;

    const unsigned char* trailer = file.data() + file.size() - kTrailerSize;
    const uint32_t size = plat::LoadBe<uint32_t>(trailer);
    if (size > kPackSizeLimit || size < 4)
        return -1;

    // The claimed size is only believed as far as the stream delivers it.
    Bytes plain;
    if (LzmaDecodeExact(plain, size, file.data(), file.size() - kTrailerSize, trailer + 4) !=
        kLzmaOk)
        return -1;  // damaged or short stream
    file = Bytes();

    const uint64_t textOffset = LoadLe<uint32_t>(plain.data() + size - 4);
    if (textOffset >= uint64_t{size} - 4)
        return -1;
    const std::string text(reinterpret_cast<const char*>(plain.data()) + textOffset,
                           size - 4 - textOffset);
    serialize_utf8 tree;
    if (!tree.load(text))
        return -1;

    Entry root;
    FromNode(tree, root);
    return WriteOut(root, destPath, plain.data(), textOffset, true) ? 0 : -1;
}
