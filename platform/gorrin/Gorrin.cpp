/*
 * Reads and writes zip archives through minizip, and adds the decryption of traditionally
 * encrypted entries on the reading side. A plain entry goes straight through minizip; for an
 * encrypted one OpenEntryWithPassword attaches a Decryption to the Reader, and ReadEntry then
 * decrypts, inflates and sums the bytes itself. CloseEntry compares those sums with the entry's
 * recorded values. The Decryption belongs to one open entry, so opening, closing or moving on
 * deletes it. Writing passes each step on to minizip: start an entry, write its bytes, close it,
 * then close the archive.
 */
#include "platform/gorrin/Gorrin.h"

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/gorrin/ZipCrypto.h"

namespace gorrin {

// An encrypted entry is read raw from minizip, decrypted, and inflated here: the minizip
// build of the system cannot decrypt.
struct Decryption {
    explicit Decryption(const char* password) : keys(password) {}
    ~Decryption() {
        if (inflating) {
            inflateEnd(&stream);
        }
    }
    ZipCryptoKeys keys;
    int method = 0;
    // Zeroed so that zlib uses its default allocators and the first read finds avail_in at 0 and
    // fetches input.
    z_stream stream{};
    // Set only once inflateInit2 has succeeded, so the destructor never ends a stream that was not
    // set up.
    bool inflating = false;
    std::vector<unsigned char> input = std::vector<unsigned char>(kReadPiece);
    // The data has been read to its end; CloseEntry judges the checksum and size only then.
    bool ended = false;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t produced = 0;
    uint32_t expectedCrc = 0;
    uint64_t expectedSize = 0;
};

struct Reader {
    unzFile file = nullptr;
    Decryption* decryption = nullptr;  // while an encrypted entry is open
};

struct Writer {
    zipFile file = nullptr;
};

namespace {

void EndDecryption(Reader* archive) {
    delete archive->decryption;
    archive->decryption = nullptr;
}

// Raw bytes of the open entry, decrypted in place; the count, 0 at its end, or negative.
int ReadDecrypted(Reader* archive, unsigned char* buffer, unsigned room) {
    // Each decrypted byte moves the keys on, so every raw byte of the entry, its header included,
    // must pass through here exactly once and in order.
    const int got = unzReadCurrentFile(archive->file, buffer, room);
    if (got > 0) {
        archive->decryption->keys.Decrypt(buffer, static_cast<size_t>(got));
    }
    return got;
}

int ReadEncryptedEntry(Reader* archive, unsigned char* out, unsigned room) {
    Decryption& d = *archive->decryption;
    if (d.ended || room == 0) {
        return 0;
    }
    int produced = 0;
    if (d.method == 0) {
        produced = ReadDecrypted(archive, out, room);
        if (produced < 0) {
            return produced;
        }
        // A stored entry has no end mark of its own; a read that gives 0 bytes is its end.
        d.ended = produced == 0;
    } else {
        d.stream.next_out = out;
        d.stream.avail_out = room;
        while (d.stream.avail_out > 0) {
            // Compressed bytes left over from the previous call stay in d.input and are used up
            // before more are read, which is why the stream and its buffer live in Decryption.
            if (d.stream.avail_in == 0) {
                const int got =
                    ReadDecrypted(archive, d.input.data(), static_cast<unsigned>(d.input.size()));
                if (got < 0) {
                    return got;
                }
                d.stream.next_in = d.input.data();
                d.stream.avail_in = static_cast<uInt>(got);
            }
            const int result = inflate(&d.stream, Z_SYNC_FLUSH);
            if (result == Z_STREAM_END) {
                d.ended = true;
                break;
            }
            // At the end of the raw data avail_in stays 0, and inflate reports Z_BUF_ERROR once it
            // can make no progress. Without this exit the loop would repeat forever.
            if (result == Z_BUF_ERROR && d.stream.avail_in == 0) {
                return UNZ_BADZIPFILE;  // the data stops before the stream ends
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                return Z_DATA_ERROR;  // a wrong password or damaged data
            }
        }
        // What was filled is the room less what is left: with room 65536 and avail_out 65000, 536
        // bytes were produced.
        produced = static_cast<int>(room - d.stream.avail_out);
    }
    // The recorded checksum and size are those of the uncompressed data, so both are kept over the
    // output, not over the raw input.
    d.crc = crc32(d.crc, out, static_cast<uInt>(produced));
    d.produced += static_cast<uint64_t>(produced);
    return produced;
}

}  // namespace

Reader* OpenForReading(const char* path) {
    if (!path) {
        return nullptr;
    }
    unzFile file = unzOpen64(path);
    if (!file) {
        return nullptr;
    }
    return new Reader{file, nullptr};
}

void CloseReading(Reader* archive) {
    if (archive) {
        EndDecryption(archive);
        unzClose(archive->file);  // closes an open entry too
        delete archive;
    }
}

int GetGlobalInfo(Reader* archive, GlobalInfo* info) {
    unz_global_info64 global{};
    const int result = unzGetGlobalInfo64(archive->file, &global);
    if (result != UNZ_OK) {
        return result;
    }
    // The count is 64 bits wide in minizip but 32 in GlobalInfo; a larger one is refused rather
    // than cut.
    if (global.number_entry > UINT32_MAX) {
        return UNZ_BADZIPFILE;
    }
    info->entries = static_cast<uint32_t>(global.number_entry);
    return kOk;
}

int GetEntryInfo(Reader* archive, EntryInfo* info, char* name, size_t nameRoom) {
    if (!name || nameRoom == 0) {
        return UNZ_PARAMERROR;
    }
    unz_file_info64 entry{};
    const int result =
        unzGetCurrentFileInfo64(archive->file, &entry, name, nameRoom, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        return result;
    }
    if (entry.size_filename >= nameRoom || std::memchr(name, '\0', entry.size_filename)) {
        return UNZ_BADZIPFILE;  // cut short or holding a NUL: not the entry's real name
    }
    name[entry.size_filename] = '\0';
    info->dosDateTime = static_cast<uint32_t>(entry.dosDate);
    info->externalAttributes = static_cast<uint32_t>(entry.external_fa);
    info->flags = static_cast<uint32_t>(entry.flag);
    info->size = entry.uncompressed_size;
    return kOk;
}

int OpenEntry(Reader* archive) {
    return OpenEntryWithPassword(archive, nullptr);
}

int OpenEntryWithPassword(Reader* archive, const char* password) {
    // Keys left from an entry that was not closed must not be applied to this one.
    EndDecryption(archive);
    unz_file_info64 entry{};
    int result = unzGetCurrentFileInfo64(archive->file, &entry, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        return result;
    }
    if ((entry.flag & 1) == 0) {
        // With no Decryption attached, ReadEntry and CloseEntry leave inflating and the checksum
        // to minizip.
        return unzOpenCurrentFile(archive->file);  // a plain entry needs no password
    }
    if (!password) {
        return kBadPassword;
    }
    int method = 0;
    int level = 0;
    // The last argument asks for raw mode: minizip hands out the stored bytes unchanged and only
    // reports the method.
    result = unzOpenCurrentFile2(archive->file, &method, &level, 1);
    if (result != UNZ_OK) {
        return result;
    }
    if (method != 0 && method != Z_DEFLATED) {
        unzCloseCurrentFile(archive->file);
        return UNZ_BADZIPFILE;
    }
    archive->decryption = new Decryption(password);
    Decryption& d = *archive->decryption;
    d.method = method;
    d.expectedCrc = static_cast<uint32_t>(entry.crc);
    d.expectedSize = entry.uncompressed_size;
    // The header's last byte repeats the checksum's high byte (or, for an entry whose sizes
    // follow its data, the high byte of its time): a wrong password shows here.
    unsigned char header[kEncryptionHeaderSize];
    // A checksum of 0x12345678 gives 0x12; with flag bit 3 set, a dosDate of 0x5A214C00 gives
    // 0x4C.
    const uint8_t check = (entry.flag & 8) ? static_cast<uint8_t>(entry.dosDate >> 8)
                                           : static_cast<uint8_t>(entry.crc >> 24);
    // Reading the header also brings the keys to the state the data needs. Only one byte is
    // compared, so about one wrong password in 256 gets past it and shows later as a data or
    // checksum error.
    if (ReadDecrypted(archive, header, kEncryptionHeaderSize) != kEncryptionHeaderSize ||
        header[kEncryptionHeaderSize - 1] != check) {
        CloseEntry(archive);
        return kBadPassword;
    }
    if (method == Z_DEFLATED) {
        // Negative window bits mean bare deflate data, as zip entries hold it, without a zlib
        // header or trailer.
        if (inflateInit2(&d.stream, -MAX_WBITS) != Z_OK) {
            CloseEntry(archive);
            return UNZ_INTERNALERROR;
        }
        d.inflating = true;
    }
    return kOk;
}

int ReadEntry(Reader* archive, void* buffer, unsigned room) {
    // A larger request is shortened, not refused: 100000 becomes 65536, so callers must go on
    // reading until they get 0.
    room = room < kReadPiece ? room : kReadPiece;
    if (archive->decryption) {
        return ReadEncryptedEntry(archive, static_cast<unsigned char*>(buffer), room);
    }
    return unzReadCurrentFile(archive->file, buffer, room);
}

int CloseEntry(Reader* archive) {
    const Decryption* d = archive->decryption;
    // Worked out before EndDecryption frees the values it needs. An entry closed before its end
    // was seen is not judged, as its sums cover only a part.
    const bool damaged =
        d && d->ended &&
        (static_cast<uint32_t>(d->crc) != d->expectedCrc || d->produced != d->expectedSize);
    EndDecryption(archive);
    const int result = unzCloseCurrentFile(archive->file);
    return damaged ? UNZ_CRCERROR : result;
}

int GoToNextEntry(Reader* archive) {
    // Otherwise ReadEntry would still take the decrypting path for the next entry.
    EndDecryption(archive);
    return unzGoToNextFile(archive->file);
}

Writer* OpenForWriting(const char* path, int mode) {
    if (!path) {
        return nullptr;
    }
    zipFile file = zipOpen64(path, mode);
    return file ? new Writer{file} : nullptr;
}

int StartEntry(Writer* archive, const char* name, const NewEntryInfo* info, const void* extraLocal,
               unsigned extraLocalSize, const void* extraGlobal, unsigned extraGlobalSize,
               const char* comment, int method, int level) {
    zip_fileinfo entry{};
    // Without info every field stays zero, the date included.
    if (info) {
        entry.tmz_date.tm_sec = info->second;
        entry.tmz_date.tm_min = info->minute;
        entry.tmz_date.tm_hour = info->hour;
        entry.tmz_date.tm_mday = info->day;
        // Copied unchanged, so months count from 0 as minizip expects: January is 0, December 11.
        entry.tmz_date.tm_mon = info->month;
        entry.tmz_date.tm_year = info->year;
        entry.dosDate = info->dosDateTime;
        entry.internal_fa = info->internalAttributes;
        entry.external_fa = info->externalAttributes;
    }
    // The final 0 turns raw mode off: WriteEntry takes uncompressed bytes and minizip compresses
    // them.
    return zipOpenNewFileInZip64(archive->file, name, &entry, extraLocal, extraLocalSize,
                                 extraGlobal, extraGlobalSize, comment, method, level, 0);
}

int WriteEntry(Writer* archive, const void* bytes, unsigned length) {
    return zipWriteInFileInZip(archive->file, bytes, length);
}

int CloseNewEntry(Writer* archive) {
    return zipCloseFileInZip(archive->file);
}

int CloseWriting(Writer* archive, const char* comment) {
    if (!archive) {
        return ZIP_PARAMERROR;
    }
    // zipClose writes the central directory, so a failure here concerns the whole archive. The
    // handle is freed whatever the result and must not be used again.
    const int result = zipClose(archive->file, comment);
    delete archive;
    return result;
}

}  // namespace gorrin
