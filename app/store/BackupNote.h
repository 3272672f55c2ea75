#pragma once
// The note of a backup that the exit could not make (database_backup::CopyFault), kept until a
// later exit makes one, so that the next start can say once why db.backup/data.db is older than
// the last run. It is the small file kNoteName in the data folder, beside data.db (not in
// db.backup/, which may be what failed), written whole through plat::PendingFile: a line
// naming the fault, and "told" once a start has said it. The file is outside input: it is read
// only when it is a regular file of at most a few bytes (anything else at its name is logged
// and counts as no note), and a fault it names that is not one of ours counts as kOther.
//
// An exit that can write nothing (a full disk) cannot write the note either. So each start
// first marks its run's backup as due: the small file kDueName beside the note, written while
// there is room, and removed by the exit once it has settled the backup (made it, noted why
// not, or left it as it was on purpose: the start told of the damage). A mark that a start
// finds was left by a run whose exit could write nothing, or that never reached its exit:
// db.backup/data.db is older than that run, and why is not known. It reads "due", and "due
// told" once a start has said so; it stays told until an exit settles it, so a failure that
// goes on is said once. The same rules of outside input hold for it.
//
// Threads: any thread, one call at a time (the shell's start and exit).
#include "app/store/DatabaseBackup.h"

namespace database_backup {

inline constexpr const char* kNoteName = ".varnel.backup-failed";
inline constexpr const char* kDueName = ".varnel.backup-due";

// Notes that the last exit's copy failed for fault (neither kNone nor kRefused: the damage a
// refused copy shows is data.db's, which the next start finds itself). A note of the same
// fault that was told already stays told, and so does one the start has told in its own words
// (`told`): the same failure is said once until a backup is made. False (logged) when the note
// cannot be written.
bool NoteFault(CopyFault fault, bool told = false);
// The fault noted and not said yet, and the note then marks it said; kNone when there is none.
// Where the mark cannot be written the fault is said again at the next start (logged).
CopyFault FaultToTell();
// Removes the note: a backup was made.
void ClearFault();

// Marks this run's backup as due (see above). True when a mark left by an earlier run stood that
// no start had said yet: the caller says it, and the mark is now told. Logged when the mark
// cannot be written.
bool MarkDue();
// Removes the mark: the exit has settled its backup.
void ClearDue();

}  // namespace database_backup
