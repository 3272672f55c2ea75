#pragma once
// What the program keeps in its settings file (platform/base/SettingsFile.h), and how each of
// its writers saves the file: through SaveSettings, which first takes away what the program
// does not keep there.
//
// QSettings writes back every key it has read, and may write it longer than it read it: a
// group "[a/b/c]" as "[a]" with "b\c\" before each of its keys, a character as an escape of
// four. A file that the start took could so come back beyond the start's bounds, and the
// next start would set the user's own settings aside. A save keeps only the program's own
// keys with values of the kind and at most the length it writes them, so what it writes stays
// far within those bounds (at most about 110 KB in 25 keys) whatever the file held.
//
// The program's keys, their owners and their values:
//   path, backup, geometry      app/shell/ShellRegistry.h     texts of at most 4096 units
//   lastFolder                  platform/ui/FileDialogs.h     a text of at most 4096 units
//   Quorvex软件/UserToolbar-<i>/Name, /Commands (i 0 to 9), Quorvex软件/ToolbarState
//                               app/shell/UserToolbarSet.h    texts of at most 64 and 447
//                                                             units, bytes of at most 8192
//
// Threads: as QSettings (one object per thread).
#include <QSettings>

namespace plat {

// Takes away every key of the file that the program does not keep (above), whatever group the
// settings are in, and writes the file (whole, under a temporary name first, as QSettings
// does); false when it did not reach the file. A malformed line that QSettings found in reading
// the file is no failure: the file is written well formed (the object's status keeps that
// first fault all the same).
bool SaveSettings(QSettings& settings);

}  // namespace plat
