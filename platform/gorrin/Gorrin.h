#pragma once
// Gorrin: the archive functions the service library relies on, over minizip. An archive is
// read entry by entry from its first entry, and written entry by entry. Paths and entry
// names are in the process's code page (UTF-8).
#include <cstddef>
#include <cstdint>

namespace gorrin {

struct Reader;  // an archive open for reading
struct Writer;  // an archive being written

struct GlobalInfo {
    uint32_t entries = 0;
};

struct EntryInfo {
    uint32_t dosDateTime = 0;         // MS-DOS date (high word) and time (low word)
    uint32_t externalAttributes = 0;  // bit 4 (0x10): a folder
    uint32_t flags = 0;               // general purpose flags; bit 0: encrypted
    uint64_t size = 0;                // uncompressed size
};

// Information of a new entry: 36 bytes of 32-bit fields. When dosDateTime is 0 the six
// calendar fields give the time instead.
struct NewEntryInfo {
    uint32_t second = 0;
    uint32_t minute = 0;
    uint32_t hour = 0;
    uint32_t day = 0;
    uint32_t month = 0;
    uint32_t year = 0;
    uint32_t dosDateTime = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;  // 16 for a folder entry
};
static_assert(sizeof(NewEntryInfo) == 36);

constexpr int kOk = 0;
constexpr int kBadPassword = -200;  // an encrypted entry without its password
constexpr int kCreate = 0;          // mode of OpenForWriting: a new archive
constexpr int kDeflate = 8;         // method of StartEntry
constexpr int kDefaultLevel = -1;   // level of StartEntry
constexpr unsigned kReadPiece = 65536;

// Reading.
Reader* OpenForReading(const char* path);  // null on failure; the first entry is current
void CloseReading(Reader* archive);
int GetGlobalInfo(Reader* archive, GlobalInfo* info);
// The current entry's information and its name, NUL-terminated within nameRoom bytes; a
// name that does not fit is an error.
int GetEntryInfo(Reader* archive, EntryInfo* info, char* name, size_t nameRoom);
int OpenEntry(Reader* archive);
// A password applies to an encrypted entry (traditional zip encryption) and is ignored for a
// plain one; a wrong password is refused here or shows as a read or checksum error.
int OpenEntryWithPassword(Reader* archive, const char* password);
// Up to `room` bytes (at most kReadPiece) of the open entry: the count read, 0 at its end,
// negative on error.
int ReadEntry(Reader* archive, void* buffer, unsigned room);
// Closes the open entry: 0, or negative when the entry was read to its end and its
// checksum does not match.
int CloseEntry(Reader* archive);
int GoToNextEntry(Reader* archive);  // 0, or non-zero after the last entry

// Writing.
Writer* OpenForWriting(const char* path, int mode);  // null on failure
int StartEntry(Writer* archive, const char* name, const NewEntryInfo* info, const void* extraLocal,
               unsigned extraLocalSize, const void* extraGlobal, unsigned extraGlobalSize,
               const char* comment, int method, int level);
int WriteEntry(Writer* archive, const void* bytes, unsigned length);
int CloseNewEntry(Writer* archive);
int CloseWriting(Writer* archive, const char* comment);  // frees the handle

}  // namespace gorrin
