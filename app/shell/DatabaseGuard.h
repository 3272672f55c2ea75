#pragma once
// What a start finds at data.db, what it makes of it, and the backup at exit that depends on it.
//
// Start: made before any store opens data.db, the guard decides in one place, with the check of
// database_check (the stores' tables and the tables given), what the run begins on:
// - data.db missing, or a sound database that holds nothing (no table of the program, or none
//   that holds a row: not even what the program writes at its first start): when
//   db.backup/data.db passes the same check and holds rows, data.db is made a copy of it
//   (database_backup::RestoreFromBackup: written under a temporary name, renamed once whole and
//   checked; where no copy can be written, the backup itself is moved there) and Tell says so
//   with the backup's date; with no backup, or one without rows, the run begins on data.db as
//   it is (or the stores make a fresh file). A backup that fails the check is kept as a
//   damaged copy (below) before anything may replace it, and the stores make a fresh file.
//   A db.backup that is no folder (a link, even to a folder, is never followed, as the exit
//   never writes through one) holds no backup; what stands at db.backup/data.db and is no
//   regular file is never read: the stores make a fresh file, and Tell says what stands there.
// - data.db that is not a regular file (a link, a folder, a device): damage. The entry itself
//   is moved to the next damaged copy's name (a link is never followed), and the start goes on
//   as for a missing data.db. Where it cannot be moved, nelvar refuses to open it.
// - Before all that, an entry beside data.db at the name of a file SQLite keeps there (its
//   journal "data.db-journal", a write-ahead log "data.db-wal" and its "data.db-shm") that is
//   not a regular file is moved aside as it is, to "<name>.damaged" (then "-2", ...), and
//   logged: SQLite would write through a link, and a folder there fails every open. Where it
//   cannot be moved, nelvar refuses to open data.db. A regular one is SQLite's business. The
//   part of a copy that an earlier run was killed in the middle of (db.backup/data.db.part,
//   data.db.part, with their journals) is removed.
// - data.db sound: the run begins on it.
// - data.db whose name cannot be looked up (a folder on the way that may not be searched, a
//   name too long, a loop of links): logged only. Nothing of the program can open it, the
//   start's check of the data folder tells the user, and the exit replaces no backup. A backup
//   that cannot be looked up is left as it is in the same way.
// - data.db damaged (rows or objects the check finds, a table of the program that the backup
//   holds rows of but data.db lacks, a damaged page, or a file that does not read as a
//   database): each finding is logged, and data.db is kept as it was found in a damaged copy
//   beside it, with the rollback journal found beside it, if any, beside the copy
//   (database_backup::KeepFoundCopy: the check read a copy of the two, so nothing has played the
//   journal back yet). The newest damaged copy is used instead when it shows the same findings:
//   the same damage was found and told at an earlier start. Once a copy holds data.db as it is
//   now, what was found is taken out of data.db (database_check::Mend: in place, in one
//   transaction, where it can be; else a new data.db of every row of the program's tables that
//   still reads) and what the sound backup (one with rows) holds of what was taken out (rows
//   under the keys taken out, the tables data.db lacks, the rest of a table that did not read
//   to its end) is put back; a file of which nothing reads (it does not open as a database, or
//   its schema cannot be read) is made a copy of the sound backup instead, or, with no sound
//   backup, removed with its journal for a fresh file (a run on it would keep nothing). So the
//   next start finds data.db sound, and the same damage neither asks again nor stops the backup
//   for good. A mend that fails (data.db not writable, no room for the new file) leaves
//   data.db as it was (its journal played back), and Tell says that it failed and why.
//   A journal beside data.db that the mend plays back (one of another copy of the database
//   copied in beside it damages data.db so) costs no row that reads in data.db as found without
//   it: the mend keeps those under the keys data.db lacks once it is played back
//   (database_check::Mend), and Tell says how many. Where nothing reads once it is played back
//   but data.db as found without it holds tables, the mend reads them rather than the backup.
// Found adds what the start finds later (the settings service's damaged tree) and keeps a copy
// when none holds data.db as it is (database_backup::KeepDamagedCopy). Tell then says what
// happened once: a log line and one message box. A damage that a kept copy already showed,
// where nothing could be taken out (the mend failed again), is logged only: it was told, with
// why the mend failed, at the start that kept the copy. After that text, in the same box (or in
// a box of its own when the start found nothing), Tell says why the last exit could not make
// its backup, once for each failure the note holds (app/store/BackupNote.h) and marks it told,
// with the date of the backup that stands; where the last run left its backup due without a
// note (its exit could write nothing, or it never reached its exit), that the backup was not
// made and that why is not known. Every text is the program's language and names each place
// once; why a mend failed is said in the words of services/tablestore/WriteFailureText.h.
//
// Exit: BackUp replaces db.backup/data.db only when this start found data.db sound, made it
// from that backup, or began a fresh or empty file with no rows of a backup to lose (none, one
// without rows, or a damaged one kept), and nothing was found later; and only with a copy that is
// sound by the same check (the verify of nelvar::Backup). So a backup is never replaced by the copy
// of a damaged file, nor by the copy of a run that began on one. A copy that cannot be written
// (db.backup is not a folder, a folder stands at db.backup/data.db, the disk is full, a file size
// limit, no permission) leaves nothing of itself and is noted for the next start
// (database_backup::NoteFault); a copy made clears the note. A copy refused by the check, and a
// backup left as it was on purpose, are not noted: the start tells of the damage itself. Each of
// these settles the mark of a due backup that the start wrote (database_backup::MarkDue); a note
// that cannot be written leaves it, for the next start to tell. A db.backup that is no folder,
// which the start told of, is noted as told.
//
// Threads: Found may be called on any thread; the rest on the thread that made the guard.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/store/DatabaseCheck.h"

class DatabaseGuard {
public:
    static constexpr const wchar_t* kCaption = L"Varnel";
    // What the start found. Each text names each place once: what follows the first line
    // refers to data.db and to the backup without naming them again where they were named.
    static constexpr const wchar_t* kDamagedText =
        L"数据文件 data.db 中有程序无法读取的内容，详见日志。\n";
    static constexpr const wchar_t* kNotAFileText =
        L"数据文件 data.db "
        L"不是普通文件（而是链接、文件夹或设备），程序不会经由它读写，详见日志。\n";
    static constexpr const wchar_t* kBackupDamagedText =
        L"数据文件 data.db 不存在或为空，备份 db.backup/data.db "
        L"中有程序无法读取的内容，详见日志。\n";
    static constexpr const wchar_t* kRestoreFailedText =
        L"数据文件 data.db 不存在或为空，从备份 db.backup/data.db 恢复失败，详见日志。\n";
    // data.db missing or empty, and db.backup no folder: followed by what it is (KindText), then
    // kNoBackupFolderEndText.
    static constexpr const wchar_t* kNoBackupFolderText =
        L"数据文件 data.db 不存在或为空，而 db.backup 是";
    static constexpr const wchar_t* kNoBackupFolderEndText =
        L"，不是文件夹，程序不会经由它读取或写入备份。\n";
    // data.db missing or empty, and db.backup/data.db no regular file: followed by what it is,
    // then kBackupNotAFileEndText.
    static constexpr const wchar_t* kBackupNotAFileStartText =
        L"数据文件 data.db 不存在或为空，而备份 db.backup/data.db 是";
    static constexpr const wchar_t* kBackupNotAFileEndText = L"，不是普通文件，程序不会读取它。\n";
    static constexpr const wchar_t* kCopyText = L"出错的文件已另存为：\n";
    static constexpr const wchar_t* kMovedText = L"它已改名为：\n";
    static constexpr const wchar_t* kNoCopyText = L"出错的文件未能另存。\n";
    // A journal played back into data.db by the mend; with rows kept from data.db as found
    // before it, followed by kAsFoundText, their number and kAsFoundEndText; then
    // kPlayedBackEndText.
    static constexpr const wchar_t* kPlayedBackText =
        L"程序打开数据文件时回放了它旁边的日志文件 data.db-journal";
    static constexpr const wchar_t* kAsFoundText = L"；回放前的文件中另有 ";
    static constexpr const wchar_t* kAsFoundEndText = L" 条记录，程序已把它们留在数据文件中";
    static constexpr const wchar_t* kPlayedBackEndText = L"。\n";
    // Followed by the number of rows and objects taken out, then kTakenOutEndText.
    static constexpr const wchar_t* kTakenOutText = L"程序已从数据文件中取出无法读取的内容 ";
    static constexpr const wchar_t* kTakenOutEndText = L" 处，另存的文件中仍保留着它们。\n";
    // Followed by the number of rows put back, then kPutBackEndText; kPutBackNamedText where
    // the backup was named above.
    static constexpr const wchar_t* kPutBackText = L"并从备份 db.backup/data.db 中取回了 ";
    static constexpr const wchar_t* kPutBackNamedText = L"并从备份中取回了 ";
    static constexpr const wchar_t* kPutBackEndText = L" 条记录。\n";
    // A mend that failed: followed by why (WriteFailureReason), then kMendFailedEndText.
    static constexpr const wchar_t* kMendFailedText = L"程序未能从数据文件中取出无法读取的内容：";
    static constexpr const wchar_t* kMendFailedEndText = L"。\n";
    static constexpr const wchar_t* kBackupKeptText = L"退出时不会用它替换备份 db.backup/data.db。";
    static constexpr const wchar_t* kBackupKeptNamedText = L"退出时不会用它替换备份。";
    // data.db missing or empty: followed by the backup's date and kRestoredEndText.
    static constexpr const wchar_t* kRestoredText =
        L"数据文件 data.db 不存在或为空，程序已从备份 db.backup/data.db 恢复（备份时间：";
    // After damage: followed by the backup's date and kRestoredEndText.
    static constexpr const wchar_t* kRestoredFromText =
        L"程序已从备份 db.backup/data.db 恢复数据文件（备份时间：";
    static constexpr const wchar_t* kRestoredEndText = L"）。";
    static constexpr const wchar_t* kFreshText = L"程序以空的数据文件开始。";
    // The last exit made no backup: followed by one of the reasons, the backup's date
    // (kBackupTimeText, the date, kBackupTimeEndText; or kNoBackupText), then
    // kBackupFailedEndText. kBackupFailedAfterText after what the start found, in the same box.
    static constexpr const wchar_t* kBackupFailedText =
        L"程序上次退出时未能把数据文件 data.db 备份到 db.backup/data.db：";
    static constexpr const wchar_t* kBackupFailedAfterText =
        L"另外，程序上次退出时未能备份数据文件：";
    static constexpr const wchar_t* kBackupNotAFolderText =
        L"db.backup 不是文件夹（而是文件、链接或设备）。";
    static constexpr const wchar_t* kBackupNotAFileText =
        L"备份文件或备份用的临时文件的位置上是文件夹。";
    static constexpr const wchar_t* kBackupDiskFullText = L"磁盘已满。";
    static constexpr const wchar_t* kBackupSizeLimitText = L"文件大小超出了系统对程序的限制。";
    static constexpr const wchar_t* kBackupNotWritableText = L"文件夹 db.backup 无法写入。";
    static constexpr const wchar_t* kBackupSourceText = L"读取数据文件时出错。";
    static constexpr const wchar_t* kBackupOtherText = L"写入出错。";
    static constexpr const wchar_t* kBackupFailedEndText = L"详见日志。";
    // The last run left its backup due: its exit could write nothing, not even why (a full
    // disk), or it never reached its exit. Followed by the backup's date, as above.
    static constexpr const wchar_t* kBackupUnknownText =
        L"程序上次运行结束时没有把数据文件 data.db 备份到 db.backup/data.db，"
        L"也未能记下原因（可能是磁盘已满，或程序没有正常退出）。";
    static constexpr const wchar_t* kBackupUnknownAfterText =
        L"另外，程序上次运行结束时没有备份数据文件，"
        L"也未能记下原因（可能是磁盘已满，或程序没有正常退出）。";
    static constexpr const wchar_t* kBackupTimeText = L"现有备份的时间：";
    static constexpr const wchar_t* kBackupTimeEndText = L"。";
    static constexpr const wchar_t* kNoBackupText = L"现在没有可用的备份。";

    // What stands at a path that is not what the program keeps there (KindText): a link (never
    // followed), a folder, a file, a device, a pipe or socket.
    static constexpr const wchar_t* kLinkKind = L"链接";
    static constexpr const wchar_t* kFolderKind = L"文件夹";
    static constexpr const wchar_t* kFileKind = L"文件";
    static constexpr const wchar_t* kDeviceKind = L"设备";
    static constexpr const wchar_t* kPipeKind = L"管道或套接字";

    // Checks data.db with the stores' tables and moreTables (tables kept above the shell).
    explicit DatabaseGuard(std::vector<database_check::TableShape> moreTables = {});
    DatabaseGuard(const DatabaseGuard&) = delete;
    DatabaseGuard& operator=(const DatabaseGuard&) = delete;

    // Adds a finding (logged); keeps a copy of data.db when none holds it as it is. True when a
    // copy holds it.
    bool Found(const std::string& what);
    // Tells the user what the start found or did, and why the last exit made no backup, once;
    // nothing when there is nothing new.
    void Tell();

    // The backup at exit (see above): true for a verified copy in db.backup/data.db; a copy
    // that cannot be written is noted for the next start.
    bool BackUp();

private:
    // What the run began on.
    enum class Start {
        kSound,     // data.db as it was found, sound
        kRestored,  // a copy of the backup
        kFresh,     // nothing (the stores make it); no sound backup to lose
        kDamaged,   // data.db damaged, or no copy of what the backup would lose: no backup
    };
    // What Tell says first.
    enum class Told {
        kNothing,
        kDamaged,
        kNotAFile,
        kBackupDamaged,
        kRestoreFailed,
        kNoBackupFolder,  // data.db missing or empty, db.backup no folder
        kBackupNotAFile,  // data.db missing or empty, db.backup/data.db no regular file
    };

    void Decide(const std::string& file);  // mutex_ held
    void StartFromBackup();                // mutex_ held
    void Damaged(const std::string& file, const database_check::Inspection& found);
    const database_check::Inspection& Backup();  // the backup's, inspected once
    std::vector<std::string> FindingsOf(database_check::Inspection found);
    // Keeps a copy of data.db (at start: as found, with its journal); mutex_ held.
    bool KeepCopyLocked(bool atStart);
    std::wstring TextLocked() const;  // what Tell says of the start; mutex_ held
    // Removes data.db, which copy_ holds, and moves its journal aside; false when it stays.
    bool TakeAway(const std::string& file);  // mutex_ held

    const std::vector<database_check::TableShape> tables_;
    std::optional<database_check::Inspection> backup_;
    mutable std::mutex mutex_;
    Start start_ = Start::kSound;
    Told what_ = Told::kNothing;
    std::vector<std::string> findings_;
    std::string copy_;
    bool copyMade_ = false;  // copy_ holds data.db as it is now (made by this start, or the same)
    std::string movedTo_;    // where what was not a regular file went
    database_check::Mended mended_;
    const wchar_t* kind_ = nullptr;  // what stands at the backup's place (kNoBackupFolder, ...)
    std::wstring restoredFrom_;      // the backup's date when the run began on a copy of it
    bool dueLeft_ = false;  // the last run left its backup due, untold (database_backup::MarkDue)
    bool tell_ = false;     // something to tell
    bool foundLater_ = false;  // Found was called
};
