#include "app/store/BackupNote.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"

namespace database_backup {

namespace {

constexpr size_t kMaxNoteBytes = 64;
constexpr const char kTold[] = " told";
constexpr const char kDue[] = "due";

struct Word {
    CopyFault fault;
    const char* word;
};
// The words of the note, which stay as they are: a note outlives the program that wrote it.
constexpr Word kWords[] = {
    {CopyFault::kUnknownFolder, "unknown-folder"}, {CopyFault::kSource, "source"},
    {CopyFault::kNotAFolder, "not-a-folder"},      {CopyFault::kNotAFile, "not-a-file"},
    {CopyFault::kDiskFull, "disk-full"},           {CopyFault::kFileSizeLimit, "file-size-limit"},
    {CopyFault::kNotWritable, "not-writable"},     {CopyFault::kOther, "other"},
};

// The path of a file of the data folder; "" when the folder is unknown.
std::string PathOf(const char* name) {
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + name;
}

std::string NotePath() {
    return PathOf(kNoteName);
}

// Writes the small file whole; false (logged) when it cannot.
bool WriteWhole(const std::string& path, const std::string& text) {
    plat::PendingFile file(path);
    if (file.Write(text) && file.Commit())
        return true;
    LogError("Backup note %s cannot be written: %s", path.c_str(), std::strerror(file.Error()));
    return false;
}

// Removes the small file; logged when it stays.
void Remove(const std::string& path) {
    if (!path.empty() && unlink(path.c_str()) != 0 && errno != ENOENT)
        LogError("Backup note %s cannot be removed: %s", path.c_str(), std::strerror(errno));
}

struct Note {
    CopyFault fault = CopyFault::kNone;
    bool told = false;
};

// The note as it stands; kNone when there is none.
Note ReadNote(const std::string& path) {
    Note note;
    std::string text;
    const int error = plat::ReadRegularFile(path, kMaxNoteBytes, text);
    if (error == ENOENT)
        return note;
    if (error != 0) {
        // Something that is no note of ours stands at its name (a folder, a large file).
        LogError("Backup note %s cannot be read: %s", path.c_str(), std::strerror(error));
        return note;
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t toldLength = std::strlen(kTold);
    note.told =
        text.size() > toldLength && text.compare(text.size() - toldLength, toldLength, kTold) == 0;
    if (note.told)
        text.resize(text.size() - toldLength);
    note.fault = CopyFault::kOther;
    for (const Word& word : kWords) {
        if (text == word.word)
            note.fault = word.fault;
    }
    return note;
}

bool WriteNote(const std::string& path, const Note& note) {
    std::string text = "other";
    for (const Word& word : kWords) {
        if (word.fault == note.fault)
            text = word.word;
    }
    if (note.told)
        text += kTold;
    return WriteWhole(path, text + "\n");
}

}  // namespace

bool NoteFault(CopyFault fault, bool told) {
    const std::string path = NotePath();
    if (path.empty() || fault == CopyFault::kNone || fault == CopyFault::kRefused)
        return false;
    const Note earlier = ReadNote(path);
    Note note;
    note.fault = fault;
    note.told = told || (earlier.told && earlier.fault == fault);
    return WriteNote(path, note);
}

CopyFault FaultToTell() {
    const std::string path = NotePath();
    if (path.empty())
        return CopyFault::kNone;
    Note note = ReadNote(path);
    if (note.fault == CopyFault::kNone || note.told)
        return CopyFault::kNone;
    const CopyFault fault = note.fault;
    note.told = true;
    WriteNote(path, note);
    return fault;
}

void ClearFault() {
    Remove(NotePath());
}

bool MarkDue() {
    const std::string path = PathOf(kDueName);
    if (path.empty())
        return false;
    std::string text;
    const int error = plat::ReadRegularFile(path, kMaxNoteBytes, text);
    if (error == ENOENT) {
        WriteWhole(path, std::string(kDue) + "\n");
        return false;
    }
    if (error != 0) {
        // Something that is no mark of ours stands at its name: no run left it.
        LogError("Backup note %s cannot be read: %s", path.c_str(), std::strerror(error));
        return false;
    }
    if (text == std::string(kDue) + kTold + "\n")
        return false;
    WriteWhole(path, std::string(kDue) + kTold + "\n");
    return true;
}

void ClearDue() {
    Remove(PathOf(kDueName));
}

}  // namespace database_backup
