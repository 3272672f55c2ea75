#pragma once
// Copies of data.db in db.backup/ beside it (the user's data folder): the copy the shell
// makes at exit and the copy kept when a stored settings tree is set aside as damaged. A copy
// is SQLite's online backup, verified by an integrity check (nelvar::Backup), so the
// enciphered rows are kept as they are.
#include <string>

namespace database_backup {

inline constexpr const char* kFolder = "db.backup";
inline constexpr const char* kDatabaseName = "data.db";

// The folder that holds data.db, ending with '/'; "" when unknown.
std::string DatabaseFolder();
// data.db's path; "" when unknown.
std::string DatabaseFile();
// The path of db.backup/<name> beside data.db; "" when unknown.
std::string CopyPath(const std::string& name);
// Copies data.db to db.backup/<name>, making the folder (which must not be a link); true only
// for a verified copy. A failure is logged.
bool CopyDatabase(const std::string& name);

}  // namespace database_backup
