// Zip archives: extracting and packing, with or without a password, through Gorrin and
// minizip. Entry names are checked before anything is written: an entry never lands outside
// the destination folder.
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/gorrin/Gorrin.h"
#include "platform/gorrin/ZipCrypto.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

namespace fs = std::filesystem;
using tivolk::CloseFile;
using tivolk::OpenRetry;

constexpr size_t kArchiveNameRoom = 260;
constexpr size_t kZipNameRoom = PATH_MAX;
constexpr size_t kPackPiece = 102400;
constexpr uint32_t kFolderAttribute = 0x10;

// ---------------------------------------------------------------- extracting

// The entry's path relative to the destination, '/'-separated, or false when the name is
// empty, absolute, or holds a ".." part (a name that would leave the destination). "."
// parts and repeated separators are dropped; a name left with no part is refused.
bool RelativeEntryPath(const std::string& name, std::string* relative) {
    relative->clear();
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            return false;
        }
        if (!part.empty() && part != ".") {
            if (!relative->empty()) {
                relative->push_back('/');
            }
            relative->append(part);
        }
        start = end + 1;
    }
    return !relative->empty();
}

bool IsFolderEntry(const gorrin::EntryInfo& info, const std::string& name) {
    return (info.externalAttributes & kFolderAttribute) != 0 ||
           (!name.empty() && (name.back() == '/' || name.back() == '\\'));
}

void SetTimes(const std::string& path, uint32_t dosDateTime) {
    const time_t moment = tivolk::FromDosDateTime(dosDateTime);
    if (moment == static_cast<time_t>(-1)) {
        return;
    }
    const uint64_t fileTime = tivolk::UnixToFileTime(moment, 0);
    tivolk::RestoreFileTimes(path, {fileTime, fileTime, fileTime});
}

struct ReaderClose {
    void operator()(gorrin::Reader* archive) const { gorrin::CloseReading(archive); }
};
using ReaderHandle = std::unique_ptr<gorrin::Reader, ReaderClose>;

struct FolderTime {
    std::string path;
    uint32_t dosDateTime;
};

// Extraction of one archive into one folder.
class Extractor {
public:
    // writeThrough: each extracted file reaches the disk before it counts as written.
    Extractor(gorrin::Reader* archive, std::string archivePath, std::string dest,
              const char* password, bool writeThrough)
        : archive_(archive),
          archivePath_(std::move(archivePath)),
          dest_(std::move(dest)),
          password_(password),
          writeThrough_(writeThrough) {
        while (dest_.size() > 1 && dest_.back() == '/') {
            dest_.pop_back();
        }
    }

    // Extracts the current entry; false when it was refused or failed.
    bool ExtractCurrent(size_t nameRoom) {
        gorrin::EntryInfo info;
        std::vector<char> name(nameRoom);
        if (gorrin::GetEntryInfo(archive_, &info, name.data(), name.size()) != gorrin::kOk) {
            return false;
        }
        std::string relative;
        if (!RelativeEntryPath(name.data(), &relative)) {
            return false;
        }
        const std::string target = dest_ + "/" + relative;
        const bool folder = IsFolderEntry(info, name.data());
        if (!MakeFolders(relative, folder)) {
            return false;
        }
        if (folder) {
            folders_.push_back({target, info.dosDateTime});
            return true;
        }
        return ExtractFile(target, info.dosDateTime);
    }

    // Folders get their times once everything inside them is written.
    void SetFolderTimes() const {
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
            SetTimes(it->path, it->dosDateTime);
        }
    }

private:
    // Makes the destination (named by the caller, links followed) and, below it, the folders
    // of the '/'-separated relative path: all of them for a folder entry, all but the last
    // part for a file. A link standing at any of them is not followed: the entry is refused.
    bool MakeFolders(const std::string& relative, bool folder) const {
        std::error_code error;
        fs::create_directories(dest_, error);
        if (!fs::is_directory(dest_, error)) {
            return false;
        }
        const size_t end = folder ? relative.size() : relative.rfind('/');
        if (end == std::string::npos) {
            return true;  // a file directly in the destination
        }
        for (size_t slash = relative.find('/');; slash = relative.find('/', slash + 1)) {
            const size_t cut = std::min(slash, end);
            if (!tivolk::MakeFolderNoFollow(dest_ + "/" + relative.substr(0, cut))) {
                return false;
            }
            if (cut == end) {
                return true;
            }
        }
    }

    bool ExtractFile(const std::string& target, uint32_t dosDateTime) {
        if (plat::IsSameFile(target, archivePath_)) {
            return false;  // the archive being read is never written over
        }
        const int opened = password_ ? gorrin::OpenEntryWithPassword(archive_, password_)
                                     : gorrin::OpenEntry(archive_);
        if (opened != gorrin::kOk) {
            return false;
        }
        const int fd = tivolk::CreateFileNoFollow(target);
        FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (!out) {
            if (fd >= 0) {
                close(fd);
            }
            gorrin::CloseEntry(archive_);
            return false;
        }
        std::vector<char> piece(gorrin::kReadPiece);
        bool ok = true;
        for (;;) {
            const int got = gorrin::ReadEntry(archive_, piece.data(), gorrin::kReadPiece);
            if (got == 0) {
                break;
            }
            if (got < 0 || std::fwrite(piece.data(), 1, static_cast<size_t>(got), out) !=
                               static_cast<size_t>(got)) {
                ok = false;
                break;
            }
        }
        // Closing checks the entry's checksum (a wrong password or damaged data).
        ok = gorrin::CloseEntry(archive_) == gorrin::kOk && ok;
        ok = std::fflush(out) == 0 && (!writeThrough_ || fsync(fileno(out)) == 0) && ok;
        ok = std::fclose(out) == 0 && ok;
        if (!ok) {
            std::error_code error;
            fs::remove(target, error);  // no half-written file is left behind
            return false;
        }
        SetTimes(target, dosDateTime);
        return true;
    }

    gorrin::Reader* archive_;
    std::string archivePath_;
    std::string dest_;
    const char* password_;
    bool writeThrough_;
    std::vector<FolderTime> folders_;
};

// ---------------------------------------------------------------- packing

struct PackItem {
    fs::path source;
    std::string name;  // entry name without the trailing '/' of a folder
    bool folder;
};

// Lists a folder's contents depth first, each folder before its contents, in the order the
// file system gives. Symbolic links to folders are not followed; what is neither a file nor a
// folder is left out, as is the archive being written. False when a folder cannot be listed.
bool ListFolder(const fs::path& folder, const std::string& prefix, const fs::path& archive,
                std::vector<PackItem>* items) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        return false;
    }
    bool ok = true;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path source = it->path();
        const std::string leaf = source.filename().string();
        const std::string name = prefix.empty() ? leaf : prefix + "/" + leaf;
        std::error_code ignored;
        if (plat::IsSameFile(source.string(), archive.string())) {
            continue;
        }
        const fs::file_status own = fs::symlink_status(source, ignored);
        const fs::file_status target = fs::status(source, ignored);
        if (fs::is_directory(target) && !fs::is_symlink(own)) {
            items->push_back({source, name, true});
            ok = ListFolder(source, name, archive, items) && ok;
        } else if (fs::is_regular_file(target)) {
            items->push_back({source, name, false});
        }
    }
    return ok && !error;
}

// Where entries are written: Gorrin, or minizip with a password.
class EntrySink {
public:
    virtual ~EntrySink() = default;
    virtual bool NeedsCrc() const { return false; }
    virtual bool Start(const std::string& name, uint32_t dosDateTime, bool folder,
                       uint32_t crc) = 0;
    virtual bool Write(const void* bytes, unsigned length) = 0;
    virtual bool Close() = 0;
};

class GorrinSink final : public EntrySink {
public:
    explicit GorrinSink(gorrin::Writer* archive) : archive_(archive) {}
    bool Start(const std::string& name, uint32_t dosDateTime, bool folder, uint32_t) override {
        gorrin::NewEntryInfo info;
        info.dosDateTime = dosDateTime;
        info.externalAttributes = folder ? kFolderAttribute : 0;
        return gorrin::StartEntry(archive_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  gorrin::kDeflate, gorrin::kDefaultLevel) == gorrin::kOk;
    }
    bool Write(const void* bytes, unsigned length) override {
        return gorrin::WriteEntry(archive_, bytes, length) == gorrin::kOk;
    }
    bool Close() override { return gorrin::CloseNewEntry(archive_) == gorrin::kOk; }

private:
    gorrin::Writer* archive_;
};

class ZipSink final : public EntrySink {
public:
    ZipSink(zipFile archive, const char* password) : archive_(archive), password_(password) {}
    ~ZipSink() override { EndDeflate(); }

    bool NeedsCrc() const override { return password_ != nullptr; }

    bool Start(const std::string& name, uint32_t dosDateTime, bool folder, uint32_t crc) override {
        zip_fileinfo info{};
        info.dosDate = dosDateTime;
        info.external_fa = folder ? kFolderAttribute : 0;
        encrypting_ = password_ && !folder;
        if (!encrypting_) {
            return zipOpenNewFileInZip64(archive_, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                         nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        }
        // The minizip build of the system writes a cipher no reader accepts: the entry is
        // compressed and encrypted here and handed to minizip raw, flagged as encrypted.
        if (zipOpenNewFileInZip4_64(archive_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 0, kEncryptedFlag,
                                    0) != ZIP_OK) {
            encrypting_ = false;
            return false;
        }
        keys_.emplace(password_);
        expectedCrc_ = crc;
        crc_ = crc32(0L, Z_NULL, 0);
        size_ = 0;
        stream_ = z_stream{};
        deflating_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS,
                                  DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
        uint8_t header[gorrin::kEncryptionHeaderSize];
        std::random_device random;
        for (int i = 0; i < gorrin::kEncryptionHeaderSize - 2; ++i) {
            header[i] = static_cast<uint8_t>(random());
        }
        header[gorrin::kEncryptionHeaderSize - 2] = static_cast<uint8_t>(crc >> 16);
        header[gorrin::kEncryptionHeaderSize - 1] = static_cast<uint8_t>(crc >> 24);
        keys_->Encrypt(header, sizeof header);
        return deflating_ && zipWriteInFileInZip(archive_, header, sizeof header) == ZIP_OK;
    }

    bool Write(const void* bytes, unsigned length) override {
        if (!encrypting_) {
            return zipWriteInFileInZip(archive_, bytes, length) == ZIP_OK;
        }
        crc_ = crc32(crc_, static_cast<const Bytef*>(bytes), length);
        size_ += length;
        return Deflate(bytes, length, Z_NO_FLUSH);
    }

    bool Close() override {
        if (!encrypting_) {
            return zipCloseFileInZip(archive_) == ZIP_OK;
        }
        encrypting_ = false;
        // The data must be what the checksum in the header was taken from.
        const bool ok = Deflate(nullptr, 0, Z_FINISH) && crc_ == expectedCrc_;
        EndDeflate();
        return zipCloseFileInZipRaw64(archive_, size_, expectedCrc_) == ZIP_OK && ok;
    }

private:
    static constexpr uLong kEncryptedFlag = 1;

    bool Deflate(const void* bytes, unsigned length, int flush) {
        if (!deflating_) {
            return false;
        }
        stream_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
        stream_.avail_in = length;
        do {
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            if (deflate(&stream_, flush) == Z_STREAM_ERROR) {
                return false;
            }
            const size_t produced = out_.size() - stream_.avail_out;
            keys_->Encrypt(out_.data(), produced);
            if (produced > 0 && zipWriteInFileInZip(archive_, out_.data(),
                                                    static_cast<unsigned>(produced)) != ZIP_OK) {
                return false;
            }
        } while (stream_.avail_out == 0);
        return true;
    }

    void EndDeflate() {
        if (deflating_) {
            deflateEnd(&stream_);
            deflating_ = false;
        }
    }

    zipFile archive_;
    const char* password_;
    bool encrypting_ = false;
    std::optional<gorrin::ZipCryptoKeys> keys_;
    z_stream stream_{};
    bool deflating_ = false;
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kPackPiece);
    uLong crc_ = 0;
    uint32_t expectedCrc_ = 0;
    uint64_t size_ = 0;
};

bool Crc32OfFile(FILE* in, std::vector<unsigned char>& piece, uint32_t* crc) {
    uLong value = crc32(0L, Z_NULL, 0);
    size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), in)) > 0) {
        value = crc32(value, piece.data(), static_cast<uInt>(got));
    }
    *crc = static_cast<uint32_t>(value);
    const bool ok = !std::ferror(in);
    std::rewind(in);
    return ok;
}

// Adds one entry: a folder as its name with a trailing '/' and no data, a file with its bytes.
// The source is opened before the entry is started, so an unreadable file leaves no entry.
bool AddEntry(EntrySink& sink, const PackItem& item) {
    struct stat st {};
    if (stat(item.source.c_str(), &st) != 0) {
        return false;
    }
    const uint32_t dosDateTime = tivolk::ToDosDateTime(st.st_mtime);
    if (item.folder) {
        return sink.Start(item.name + "/", dosDateTime, true, 0) && sink.Close();
    }
    FILE* in = OpenRetry(item.source.string(), "rb");
    if (!in) {
        return false;
    }
    std::vector<unsigned char> piece(kPackPiece);
    uint32_t crc = 0;
    bool ok = !sink.NeedsCrc() || Crc32OfFile(in, piece, &crc);
    if (ok && sink.Start(item.name, dosDateTime, false, crc)) {
        size_t got = 0;
        while (ok && (got = std::fread(piece.data(), 1, piece.size(), in)) > 0) {
            ok = sink.Write(piece.data(), static_cast<unsigned>(got));
        }
        ok = !std::ferror(in) && ok;
        ok = sink.Close() && ok;
    } else {
        ok = false;
    }
    CloseFile(in);
    return ok;
}

bool AddAll(EntrySink& sink, const std::vector<PackItem>& items) {
    bool ok = true;
    for (const PackItem& item : items) {
        ok = AddEntry(sink, item) && ok;
    }
    return ok;
}

fs::path AbsolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();  // "folder/" names the folder
    }
    return absolute;
}

}  // namespace

bool TivolkProxy::UnzipToFolder(const wchar_t* zipPath, const wchar_t* destFolder,
                                const char* password) {
    const std::string zipName = ::WideToUtf8(zipPath);
    const std::string dest = ::WideToUtf8(destFolder);
    ReaderHandle archive(gorrin::OpenForReading(zipName.c_str()));
    if (!archive || dest.empty()) {
        return false;
    }
    std::error_code error;
    fs::create_directories(dest, error);
    gorrin::GlobalInfo global;
    if (!fs::is_directory(dest, error) ||
        gorrin::GetGlobalInfo(archive.get(), &global) != gorrin::kOk) {
        return false;
    }
    Extractor extractor(archive.get(), zipName, dest, password && *password ? password : nullptr,
                        false);
    uint32_t succeeded = 0;
    for (uint32_t index = 0; index < global.entries; ++index) {
        if (index > 0 && gorrin::GoToNextEntry(archive.get()) != gorrin::kOk) {
            break;  // the remaining items count as failed
        }
        if (extractor.ExtractCurrent(kZipNameRoom)) {
            ++succeeded;
        }
    }
    extractor.SetFolderTimes();
    return succeeded == global.entries;
}

bool TivolkProxy::ZipPath(const wchar_t* srcPath, const wchar_t* zipPath, const char* password) {
    std::string source = ::WideToUtf8(srcPath);
    for (char& c : source) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (source.empty()) {
        return false;
    }
    // Entries are named relative to the source's parent, so the source comes back by name.
    const fs::path root = AbsolutePath(source);
    const std::string rootName = root.filename().string();
    std::error_code error;
    const fs::file_status status = fs::status(root, error);
    if (rootName.empty() || (!fs::is_directory(status) && !fs::is_regular_file(status))) {
        return false;
    }
    const std::string zipName = ::WideToUtf8(zipPath);
    if (plat::IsSameFile(root.string(), zipName)) {
        return false;  // creating the zip would wipe the file it is to hold
    }
    zipFile archive = zipOpen64(zipName.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        return false;
    }
    std::vector<PackItem> items{{root, rootName, fs::is_directory(status)}};
    bool ok = !items.front().folder || ListFolder(root, rootName, AbsolutePath(zipName), &items);
    ZipSink sink(archive, password && *password ? password : nullptr);
    ok = AddAll(sink, items) && ok;
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

bool TivolkProxy::ArchiveExtract(const wchar_t* archivePath, const wchar_t* destFolder,
                                 const wchar_t* password) {
    const std::string path = ::WideToUtf8(archivePath);
    const std::string dest = ::WideToUtf8(destFolder);
    if (!tivolk::WaitForPath(path) || dest.empty()) {
        return false;
    }
    ReaderHandle archive(gorrin::OpenForReading(path.c_str()));
    gorrin::GlobalInfo global;
    if (!archive || gorrin::GetGlobalInfo(archive.get(), &global) != gorrin::kOk) {
        return false;
    }
    const std::string secret = password ? ::WideToUtf8(password) : std::string();
    Extractor extractor(archive.get(), path, dest, password ? secret.c_str() : nullptr, true);
    for (uint32_t index = 0; index < global.entries; ++index) {
        if (index > 0 && gorrin::GoToNextEntry(archive.get()) != gorrin::kOk) {
            return false;
        }
        if (!extractor.ExtractCurrent(kArchiveNameRoom)) {
            return false;  // what was extracted so far stays
        }
    }
    extractor.SetFolderTimes();
    return true;
}

bool TivolkProxy::ArchivePack(const wchar_t* folder, const wchar_t* archivePath) {
    const std::string source = ::WideToUtf8(folder);
    std::error_code error;
    if (!tivolk::WaitForPath(source) || !fs::is_directory(source, error)) {
        return false;
    }
    const std::string path = ::WideToUtf8(archivePath);
    gorrin::Writer* archive = gorrin::OpenForWriting(path.c_str(), gorrin::kCreate);
    if (!archive) {
        return false;
    }
    std::vector<PackItem> items;
    bool ok = ListFolder(source, "", AbsolutePath(path), &items);
    GorrinSink sink(archive);
    ok = AddAll(sink, items) && ok;
    return gorrin::CloseWriting(archive, nullptr) == gorrin::kOk && ok;
}
