#pragma once
// What a start finds wrong with data.db, and the backup at exit that depends on it.
//
// Start: made before any store opens data.db, the guard checks the file
// (database_check::Check, with the stores' tables and the tables given). When it is not sound,
// each finding is logged and the file is kept as it was found, in a damaged copy beside it
// (database_backup::KeepDamagedCopy), unless the newest damaged copy there shows the same
// findings: then the same damage was found at an earlier start and is kept already. Found adds
// what the start finds later (the settings service's damaged tree) and keeps a copy when none
// is kept yet. Tell then says so once: a log line and one message box (kDamagedText, the copy,
// kBackupKeptText).
//
// Exit: BackUp replaces db.backup/data.db only when this start found nothing and the new copy is
// sound by the same check (the verify of nelvar::Backup), so a backup is never replaced by the
// copy of a damaged file, nor by the copy of a run that began on one. A damage that stays in
// data.db (a row nobody writes again) is found at every start, and the backup stays as it was
// until the damage is gone.
//
// Threads: Found may be called on any thread; the rest on the thread that made the guard.
#include <mutex>
#include <string>
#include <vector>

#include "app/store/DatabaseCheck.h"

class DatabaseGuard {
public:
    static constexpr const wchar_t* kCaption = L"Varnel";
    static constexpr const wchar_t* kDamagedText =
        L"数据文件 data.db 中有程序无法读取的内容，详见日志。\n";
    static constexpr const wchar_t* kCopyText = L"出错的文件已另存为：\n";
    static constexpr const wchar_t* kNoCopyText = L"出错的文件未能另存。\n";
    static constexpr const wchar_t* kBackupKeptText = L"退出时不会用它替换备份 db.backup/data.db。";

    // Checks data.db with the stores' tables and moreTables (tables kept above the shell).
    explicit DatabaseGuard(std::vector<database_check::TableShape> moreTables = {});
    DatabaseGuard(const DatabaseGuard&) = delete;
    DatabaseGuard& operator=(const DatabaseGuard&) = delete;

    // Adds a finding (logged); keeps a copy of data.db when none is kept yet. True when a copy
    // is kept.
    bool Found(const std::string& what);
    // Tells the user what the start found, once; nothing when it found nothing.
    void Tell();

    // Whether the start found anything.
    bool Damaged() const;

    // The backup at exit (see above): true for a verified copy in db.backup/data.db.
    bool BackUp();

private:
    bool KeepCopyLocked();  // mutex_ held

    const std::vector<database_check::TableShape> tables_;
    mutable std::mutex mutex_;
    std::vector<std::string> findings_;
    std::string copy_;
    bool copyMade_ = false;  // copy_ was made by this start
    bool told_ = false;
};
