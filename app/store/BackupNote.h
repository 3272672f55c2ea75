#pragma once
// The note of a backup that the exit could not make (database_backup::CopyFault), kept until a
// later exit makes one, so that the next start can say once why db.backup/data.db is older than
// the last run. It is the small file kNoteName in the data folder, beside data.db (not in
// db.backup/, which may be what failed), written whole through plat::PendingFile: a line
// naming the fault, and "told" once a start has said it. The file is outside input: it is read
// only when it is a regular file of at most a few bytes (anything else at its name is logged
// and counts as no note), and a fault it names that is not one of ours counts as kOther.
//
// Threads: any thread, one call at a time (the shell's start and exit).
#include "app/store/DatabaseBackup.h"

namespace database_backup {

inline constexpr const char* kNoteName = ".varnel.backup-failed";

// Notes that the last exit's copy failed for fault (neither kNone nor kRefused: the damage a
// refused copy shows is data.db's, which the next start finds itself). A note of the same
// fault that was told already stays told: the same failure is said once until a backup is
// made. False (logged) when the note cannot be written.
bool NoteFault(CopyFault fault);
// The fault noted and not said yet, and the note then marks it said; kNone when there is none.
// Where the mark cannot be written the fault is said again at the next start (logged).
CopyFault FaultToTell();
// Removes the note: a backup was made.
void ClearFault();

}  // namespace database_backup
