#include "app/shell/DatabaseGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "app/store/BackupNote.h"
#include "app/store/DatabaseBackup.h"
#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/nelvar/Nelvar.h"
#include "platform/runtime/MessageBox.h"
#include "services/tablestore/WriteFailureText.h"

namespace {

using database_check::FileState;
using database_check::Inspection;

std::vector<database_check::TableShape> AllTables(std::vector<database_check::TableShape> more) {
    std::vector<database_check::TableShape> tables = database_check::StoreTables();
    for (database_check::TableShape& shape : more)
        tables.push_back(std::move(shape));
    return tables;
}

// When the file was last written, in local time ("2024-05-01 18:30"); "" when unknown.
std::wstring LocalTimeOf(const std::string& file) {
    struct stat info;
    struct tm local;
    char text[32];
    if (stat(file.c_str(), &info) != 0 || !localtime_r(&info.st_mtime, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return std::wstring();
    return Utf8ToWide(text);
}

// What stands at the path, in words (never what a link points to); null when nothing does.
const wchar_t* KindText(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return nullptr;
    if (S_ISLNK(info.st_mode))
        return DatabaseGuard::kLinkKind;
    if (S_ISDIR(info.st_mode))
        return DatabaseGuard::kFolderKind;
    if (S_ISREG(info.st_mode))
        return DatabaseGuard::kFileKind;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return DatabaseGuard::kDeviceKind;
    return DatabaseGuard::kPipeKind;
}

// What stands at db.backup when it is there and is no folder (a link is never followed, as the
// exit never writes through one); null for a folder or nothing.
const wchar_t* BackupFolderKind() {
    const std::string folder = database_backup::DatabaseFolder();
    const wchar_t* kind = folder.empty() ? nullptr : KindText(folder + database_backup::kFolder);
    return kind == DatabaseGuard::kFolderKind ? nullptr : kind;
}

// When db.backup/data.db was written, as LocalTimeOf gives it; "" when no backup stands there
// that the program would read: a regular file in the folder db.backup.
std::wstring BackupDate() {
    const std::string backup = database_backup::CopyPath(database_backup::kDatabaseName);
    if (backup.empty() || BackupFolderKind() || KindText(backup) != DatabaseGuard::kFileKind)
        return std::wstring();
    return LocalTimeOf(backup);
}

// A file SQLite keeps beside data.db (its journal, a write-ahead log and its shared memory)
// that is not a regular file would be written through or fail every open: it goes first, as it
// is, never followed. A regular one is SQLite's.
void MoveAsideCompanions(const std::string& file) {
    for (const char* suffix : nelvar::kCompanionSuffixes) {
        const std::string companion = file + suffix;
        const char* kind = nelvar::NotARegularFile(companion);
        if (!kind)
            continue;
        const std::string aside = plat::MoveAside(companion, ".damaged");
        const int error = errno;
        LogError("data.db: %s is not a regular file but %s; %s%s", companion.c_str(), kind,
                 aside.empty() ? "it cannot be moved aside: " : "moved to ",
                 aside.empty() ? std::strerror(error) : aside.c_str());
    }
}

// What the start says of a backup the last exit could not make, or left due without a word
// (`due`); "" for none. `after`: it follows what the start found, in the same box, which named
// data.db already.
std::wstring BackupFaultText(database_backup::CopyFault fault, bool due, bool after) {
    using database_backup::CopyFault;
    const wchar_t* why = nullptr;
    switch (fault) {
        case CopyFault::kNone:
        case CopyFault::kRefused:
            break;
        case CopyFault::kSource:
            why = DatabaseGuard::kBackupSourceText;
            break;
        case CopyFault::kNotAFolder:
            why = DatabaseGuard::kBackupNotAFolderText;
            break;
        case CopyFault::kNotAFile:
            why = DatabaseGuard::kBackupNotAFileText;
            break;
        case CopyFault::kDiskFull:
            why = DatabaseGuard::kBackupDiskFullText;
            break;
        case CopyFault::kFileSizeLimit:
            why = DatabaseGuard::kBackupSizeLimitText;
            break;
        case CopyFault::kNotWritable:
            why = DatabaseGuard::kBackupNotWritableText;
            break;
        case CopyFault::kUnknownFolder:
        case CopyFault::kOther:
            why = DatabaseGuard::kBackupOtherText;
            break;
    }
    if (!why && !due)
        return std::wstring();
    const std::wstring date = BackupDate();
    const std::wstring backup =
        date.empty() ? std::wstring(DatabaseGuard::kNoBackupText)
                     : DatabaseGuard::kBackupTimeText + date + DatabaseGuard::kBackupTimeEndText;
    if (!why)
        return (after ? DatabaseGuard::kBackupUnknownAfterText
                      : DatabaseGuard::kBackupUnknownText) +
               backup;
    return (after ? DatabaseGuard::kBackupFailedAfterText : DatabaseGuard::kBackupFailedText) +
           std::wstring(why) + backup + DatabaseGuard::kBackupFailedEndText;
}

const Inspection::Table* FindTable(const Inspection& inspection, const std::string& name) {
    for (const Inspection::Table& table : inspection.tables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

// Whether a table of the file holds a row: a file whose tables hold none has nothing stored,
// not even what the program writes at its first start.
bool HoldsRows(const Inspection& inspection) {
    for (const Inspection::Table& table : inspection.tables) {
        if (table.rows > 0)
            return true;
    }
    return false;
}

// A file the check read through and found sound that holds rows: a backup to begin on.
bool SoundWithRows(const Inspection& inspection) {
    return inspection.state == FileState::kReadable && inspection.findings.empty() &&
           HoldsRows(inspection);
}

}  // namespace

DatabaseGuard::DatabaseGuard(std::vector<database_check::TableShape> moreTables)
    : tables_(AllTables(std::move(moreTables))) {
    const std::string file = database_backup::DatabaseFile();
    if (file.empty())
        return;
    // A copy killed on the way (an earlier run ended by the system) left its part.
    database_backup::RemoveLeftoverCopies();
    std::lock_guard<std::mutex> lock(mutex_);
    Decide(file);
    // Written now, while there is room: an exit that can write nothing leaves it.
    dueLeft_ = database_backup::MarkDue();
}

void DatabaseGuard::Decide(const std::string& file) {
    MoveAsideCompanions(file);
    const Inspection found = database_check::Inspect(file, tables_);
    switch (found.state) {
        case FileState::kMissing:
            StartFromBackup();
            return;
        case FileState::kNotAFile:
            for (const std::string& finding : found.findings)
                LogError("data.db: %s", finding.c_str());
            findings_ = found.findings;
            what_ = Told::kNotAFile;
            start_ = Start::kDamaged;
            tell_ = true;
            movedTo_ = database_backup::MoveDamagedAside();
            if (movedTo_.empty())
                return;
            LogError("data.db: moved aside to %s", movedTo_.c_str());
            StartFromBackup();
            return;
        case FileState::kReadable:
            if (found.findings.empty() && !HoldsRows(found)) {
                StartFromBackup();  // nothing stored yet
                return;
            }
            break;
        case FileState::kUnreadable:
            break;
        case FileState::kUnreachable:
            // Nothing of the program can open it: the start's check of the data folder tells
            // the user; there is nothing to mend here, and no backup to replace at exit.
            for (const std::string& finding : found.findings)
                LogError("data.db: %s", finding.c_str());
            start_ = Start::kDamaged;
            return;
    }
    Damaged(file, found);
}

const Inspection& DatabaseGuard::Backup() {
    // A db.backup that is no folder holds no backup the program reads.
    if (!backup_)
        backup_ = BackupFolderKind()
                      ? Inspection()
                      : database_check::Inspect(
                            database_backup::CopyPath(database_backup::kDatabaseName), tables_);
    return *backup_;
}

std::vector<std::string> DatabaseGuard::FindingsOf(Inspection found) {
    if (found.state != FileState::kReadable)
        return found.findings;
    // A table the file lacks while the backup holds rows of it: the file has lost them.
    bool lacking = false;
    for (const database_check::TableShape& shape : tables_)
        lacking = lacking || !FindTable(found, shape.name);
    if (!lacking || Backup().state != FileState::kReadable || !Backup().findings.empty())
        return found.findings;
    for (const Inspection::Table& table : Backup().tables) {
        if (table.rows > 0 && !FindTable(found, table.name))
            found.findings.push_back("schema: table \"" + table.name +
                                     "\" is missing; the backup holds rows of it");
    }
    return found.findings;
}

void DatabaseGuard::StartFromBackup() {
    const std::string backup = database_backup::CopyPath(database_backup::kDatabaseName);
    if (const wchar_t* kind = BackupFolderKind()) {
        LogError("data.db: its backup folder %s%s is no folder; it is not followed",
                 database_backup::DatabaseFolder().c_str(), database_backup::kFolder);
        start_ = Start::kFresh;  // the exit cannot replace a backup there either
        if (what_ == Told::kNothing) {
            what_ = Told::kNoBackupFolder;
            kind_ = kind;
            tell_ = true;
        }
        return;
    }
    const Inspection& kept = Backup();
    if (kept.state == FileState::kUnreachable) {
        // Not known what it holds: it is left as it is, and the exit does not replace it.
        for (const std::string& finding : kept.findings)
            LogError("data.db: its backup %s: %s", backup.c_str(), finding.c_str());
        start_ = Start::kDamaged;
        return;
    }
    if (kept.state == FileState::kMissing || (kept.findings.empty() && !HoldsRows(kept))) {
        start_ = Start::kFresh;  // nothing to lose
        return;
    }
    if (SoundWithRows(kept)) {
        // Before the restore, which may move the backup.
        const std::wstring date = LocalTimeOf(backup);
        const bool restored =
            database_backup::RestoreFromBackup([this](const std::string& copy, std::string* why) {
                const std::vector<std::string> findings =
                    database_check::Check(copy, tables_, database_check::Integrity::kPassed);
                if (findings.empty())
                    return true;
                *why = findings.front();
                return false;
            });
        tell_ = true;
        if (!restored) {
            if (what_ == Told::kNothing)
                what_ = Told::kRestoreFailed;
            start_ = Start::kDamaged;
            return;
        }
        start_ = Start::kRestored;
        copyMade_ = false;  // data.db is another file now
        restoredFrom_ = date;
        LogError("data.db: made from its backup %s of %s", backup.c_str(),
                 WideToUtf8(restoredFrom_).c_str());
        return;
    }
    // A backup that cannot be used is kept before an exit may replace it (what is not a regular
    // file is replaced as a name only).
    for (const std::string& finding : kept.findings)
        LogError("data.db: its backup %s: %s", backup.c_str(), finding.c_str());
    std::string copy;
    if (kept.state != FileState::kNotAFile) {
        copy = database_backup::KeepDamagedCopy(backup);
        if (!copy.empty())
            LogError("data.db: its backup is kept as it was found in %s", copy.c_str());
    }
    start_ = kept.state == FileState::kNotAFile || !copy.empty() ? Start::kFresh : Start::kDamaged;
    if (what_ != Told::kNothing)
        return;
    findings_ = kept.findings;
    tell_ = true;
    // What is no regular file is said as what it is: it holds no content to be damaged.
    if (kept.state == FileState::kNotAFile) {
        what_ = Told::kBackupNotAFile;
        kind_ = KindText(backup);
        return;
    }
    what_ = Told::kBackupDamaged;
    copy_ = copy;
}

void DatabaseGuard::Damaged(const std::string& file, const Inspection& found) {
    std::vector<std::string> findings = FindingsOf(found);
    if (findings.empty())
        return;  // sound
    for (const std::string& finding : findings)
        LogError("data.db: %s", finding.c_str());
    findings_ = std::move(findings);
    what_ = Told::kDamaged;
    start_ = Start::kDamaged;

    // The same damage kept at an earlier start: that copy is this one's, and it was told then.
    const std::string newest = database_backup::NewestDamagedCopy();
    const bool same =
        !newest.empty() && FindingsOf(database_check::Inspect(newest, tables_)) == findings_;
    if (same) {
        copy_ = newest;
        copyMade_ = database_backup::HoldsAsFound(newest);
        LogError("data.db: the same damage is kept in %s%s", newest.c_str(),
                 copyMade_ ? "" : " (data.db has changed since)");
    }
    // Nothing is taken out of data.db that no copy holds.
    if (!copyMade_)
        tell_ = KeepCopyLocked(true) || !same;
    if (!copyMade_)
        return;
    const bool usableBackup = SoundWithRows(Backup());
    // A file of which nothing reads (no database, no schema) holds nothing a store could use:
    // the run begins on the backup or on a fresh file and loses nothing. Where a journal beside
    // it did that, the file as found without the journal may hold tables: the mend reads them.
    const auto nothingReads = [&] {
        if (found.state != FileState::kUnreadable || !found.tables.empty())
            return false;
        const std::optional<Inspection> asFound =
            database_check::InspectWithoutJournal(file, tables_);
        return !asFound || asFound->tables.empty();
    };
    if (nothingReads()) {
        if (usableBackup || TakeAway(file))
            StartFromBackup();
        return;
    }
    // Else what reads of it stays, and the backup gives back only what does not.
    const std::string backup =
        usableBackup ? database_backup::CopyPath(database_backup::kDatabaseName) : std::string();
    mended_ = database_check::Mend(file, tables_, backup,
                                   found.state == FileState::kReadable
                                       ? database_check::Integrity::kPassed
                                       : database_check::Integrity::kCheck);
    if (!mended_.notInPlace.empty())
        LogError("data.db: not mended in place: %s", mended_.notInPlace.c_str());
    if (!mended_.done) {
        LogError("data.db: what the start found cannot be taken out: %s", mended_.error.c_str());
        return;
    }
    tell_ = tell_ || mended_.rows + mended_.objects + mended_.tables + mended_.putBack > 0 ||
            mended_.playedBack;
    LogError(
        "data.db: took out %zu rows, %zu objects and what did not read of %zu tables (kept in "
        "%s); %s%zu rows kept from data.db as found before it; put back %zu rows from the "
        "backup%s",
        mended_.rows, mended_.objects, mended_.tables, copy_.c_str(),
        mended_.playedBack ? "its journal was played back, " : "", mended_.asFound, mended_.putBack,
        mended_.rebuilt ? "; data.db is made anew" : "");
}

bool DatabaseGuard::TakeAway(const std::string& file) {
    // Its journal goes too, so that the fresh file never plays it back.
    const std::string journal = file + "-journal";
    struct stat info;
    if (lstat(journal.c_str(), &info) == 0) {
        const std::string aside = plat::MoveAside(journal, ".damaged");
        if (aside.empty()) {
            LogError("data.db: its journal cannot be moved aside: %s", std::strerror(errno));
            return false;
        }
        LogError("data.db: its journal moved to %s", aside.c_str());
    }
    if (unlink(file.c_str()) != 0) {
        LogError("data.db: cannot be taken away for a fresh file: %s", std::strerror(errno));
        return false;
    }
    LogError("data.db: taken away (%s holds it) for a fresh file", copy_.c_str());
    copyMade_ = false;  // data.db is another file now
    return true;
}

bool DatabaseGuard::KeepCopyLocked(bool atStart) {
    if (copyMade_)
        return true;
    std::string copy =
        atStart ? database_backup::KeepFoundCopy() : database_backup::KeepDamagedCopy();
    if (copy.empty())
        return false;
    copy_ = std::move(copy);
    copyMade_ = true;
    LogError("data.db: kept as it was found in %s", copy_.c_str());
    return true;
}

bool DatabaseGuard::Found(const std::string& what) {
    LogError("data.db: %s", what.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    findings_.push_back(what);
    foundLater_ = true;
    if (what_ == Told::kNothing)
        what_ = Told::kDamaged;
    // A copy kept at an earlier start holds what was found now only when it holds data.db as
    // it is.
    if (copyMade_)
        return true;
    const bool kept = KeepCopyLocked(false);
    tell_ = true;
    return kept;
}

void DatabaseGuard::Tell() {
    std::wstring text;
    // Said after what the start found: the last exit's backup failed, or was left due.
    const database_backup::CopyFault fault = database_backup::FaultToTell();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tell_ && !findings_.empty())
            LogError("data.db: %zu findings at start, as told when %s was kept", findings_.size(),
                     copy_.c_str());
        if (tell_)
            text = TextLocked();
        tell_ = false;
        // A db.backup that is no folder, which the start has just told of, is why the last exit
        // made no backup too.
        const bool said = what_ == Told::kNoBackupFolder &&
                          (fault == database_backup::CopyFault::kNotAFolder || dueLeft_);
        const std::wstring lastExit =
            said ? std::wstring() : BackupFaultText(fault, dueLeft_, !text.empty());
        dueLeft_ = false;
        if (!lastExit.empty())
            text += (text.empty() ? L"" : L"\n") + lastExit;
    }
    if (text.empty())
        return;
    LogError("data.db: told at start: %s", WideToUtf8(text).c_str());
    plat::MessageBox(text, kCaption, plat::MB_OK | plat::MB_ICONWARNING);
}

std::wstring DatabaseGuard::TextLocked() const {
    std::wstring text;
    bool backupNamed = false;  // db.backup/data.db named above
    switch (what_) {
        case Told::kNothing:
            break;
        case Told::kDamaged:
            text = kDamagedText;
            break;
        case Told::kNotAFile:
            text = kNotAFileText;
            break;
        case Told::kBackupDamaged:
            text = kBackupDamagedText;
            backupNamed = true;
            break;
        case Told::kRestoreFailed:
            text = kRestoreFailedText;
            backupNamed = true;
            break;
        case Told::kNoBackupFolder:
            text = kNoBackupFolderText + std::wstring(kind_ ? kind_ : kFileKind) +
                   kNoBackupFolderEndText;
            break;
        case Told::kBackupNotAFile:
            text = kBackupNotAFileStartText + std::wstring(kind_ ? kind_ : kFolderKind) +
                   kBackupNotAFileEndText;
            backupNamed = true;
            break;
    }
    if (what_ == Told::kNotAFile)
        text += movedTo_.empty() ? std::wstring(kNoCopyText)
                                 : kMovedText + Utf8ToWide(movedTo_) + L"\n";
    else if (what_ == Told::kDamaged || what_ == Told::kBackupDamaged)
        text += copy_.empty() ? std::wstring(kNoCopyText) : kCopyText + Utf8ToWide(copy_) + L"\n";
    if (mended_.done && mended_.playedBack) {
        text += kPlayedBackText;
        if (mended_.asFound > 0)
            text += kAsFoundText + std::to_wstring(mended_.asFound) + kAsFoundEndText;
        text += kPlayedBackEndText;
    }
    const size_t takenOut = mended_.rows + mended_.objects + mended_.tables;
    if (mended_.done && takenOut > 0)
        text += kTakenOutText + std::to_wstring(takenOut) + kTakenOutEndText;
    if (mended_.done && mended_.putBack > 0) {
        text += (backupNamed ? kPutBackNamedText : kPutBackText) +
                std::to_wstring(mended_.putBack) + kPutBackEndText;
        backupNamed = true;
    }
    if (!mended_.done && !mended_.error.empty())
        text += kMendFailedText + WriteFailureReason(mended_.failure) + kMendFailedEndText;
    const bool restored = start_ == Start::kRestored;
    if (restored) {
        text +=
            (text.empty() ? kRestoredText : kRestoredFromText) + restoredFrom_ + kRestoredEndText;
        backupNamed = true;
    }
    if (start_ == Start::kDamaged || foundLater_)
        text += (restored ? L"\n" : L"") +
                std::wstring(backupNamed ? kBackupKeptNamedText : kBackupKeptText);
    else if (start_ == Start::kFresh && what_ != Told::kNothing)
        text += kFreshText;
    return text;
}

bool DatabaseGuard::BackUp() {
    bool toldNoFolder = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (start_ == Start::kDamaged || foundLater_) {
            LogError("Backup of data.db left as it was: this start %s",
                     foundLater_ ? "found data.db damaged" : "did not find data.db sound");
            database_backup::ClearDue();  // the start told why
            return false;
        }
        toldNoFolder = what_ == Told::kNoBackupFolder;
    }
    const database_backup::CopyFault fault = database_backup::CopyDatabase(
        database_backup::kDatabaseName, [this](const std::string& file, std::string* why) {
            // The copy has passed the integrity check already.
            const std::vector<std::string> findings =
                database_check::Check(file, tables_, database_check::Integrity::kPassed);
            if (findings.empty())
                return true;
            *why = findings.front();
            if (findings.size() > 1)
                *why += " (and " + std::to_string(findings.size() - 1) + " more findings)";
            return false;
        });
    // Settled: made, or why not noted (a refused copy is not: the next start finds data.db's
    // damage itself). A note that cannot be written (a full disk) leaves the backup due, which
    // the next start tells.
    bool settled = true;
    if (fault == database_backup::CopyFault::kNone)
        database_backup::ClearFault();
    else if (fault != database_backup::CopyFault::kRefused)
        settled = database_backup::NoteFault(
            fault, toldNoFolder && fault == database_backup::CopyFault::kNotAFolder);
    if (settled)
        database_backup::ClearDue();
    return fault == database_backup::CopyFault::kNone;
}
