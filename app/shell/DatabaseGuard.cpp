#include "app/shell/DatabaseGuard.h"

#include <utility>

#include "app/store/DatabaseBackup.h"
#include "foundation/bindings/LogBinding.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"

namespace {

std::vector<database_check::TableShape> AllTables(std::vector<database_check::TableShape> more) {
    std::vector<database_check::TableShape> tables = database_check::StoreTables();
    for (database_check::TableShape& shape : more)
        tables.push_back(std::move(shape));
    return tables;
}

}  // namespace

DatabaseGuard::DatabaseGuard(std::vector<database_check::TableShape> moreTables)
    : tables_(AllTables(std::move(moreTables))) {
    const std::string file = database_backup::DatabaseFile();
    if (file.empty())
        return;
    std::vector<std::string> findings = database_check::Check(file, tables_);
    if (findings.empty())
        return;
    for (const std::string& finding : findings)
        LogError("data.db: %s", finding.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    findings_ = std::move(findings);
    const std::string newest = database_backup::NewestDamagedCopy();
    if (!newest.empty() && database_check::Check(newest, tables_) == findings_) {
        copy_ = newest;
        LogError("data.db: the same damage is kept in %s", newest.c_str());
        return;
    }
    KeepCopyLocked();
}

bool DatabaseGuard::KeepCopyLocked() {
    if (copyMade_)
        return true;
    std::string copy = database_backup::KeepDamagedCopy();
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
    // A copy kept at an earlier start does not hold what was found now.
    return KeepCopyLocked();
}

void DatabaseGuard::Tell() {
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (told_ || findings_.empty())
            return;
        told_ = true;
        text = std::wstring(kDamagedText) +
               (copy_.empty() ? std::wstring(kNoCopyText) : kCopyText + Utf8ToWide(copy_) + L"\n") +
               kBackupKeptText;
        LogError("data.db: %zu findings at start; the backup stays as it is until they are gone",
                 findings_.size());
    }
    plat::MessageBox(text, kCaption, plat::MB_OK | plat::MB_ICONWARNING);
}

bool DatabaseGuard::Damaged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !findings_.empty();
}

bool DatabaseGuard::BackUp() {
    if (Damaged()) {
        LogError("Backup of data.db left as it was: this start found data.db damaged");
        return false;
    }
    return database_backup::CopyDatabase(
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
}
