#pragma once
// The user's data folder: what the program keeps between runs (data.db, log/, db.backup/)
// lives in $XDG_DATA_HOME/Varnel, by default ~/.local/share/Varnel, never in the program
// folder, so a rebuild or a deleted build folder loses nothing. Every module reads the same
// environment, so all of them agree; tests point XDG_DATA_HOME at a temporary folder.
#include <string>

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (HOME absolute), without
// a trailing '/'; "" when neither is known.
std::string DataHome();

// DataHome() + "/Varnel/" (UTF-8, ending with '/'); "" when DataHome() is "".
std::string UserDataDir();

// Makes UserDataDir() and the missing folders above it (mode 0700); true when it is a folder
// afterwards. On false, error (when given) says why.
bool MakeUserDataDir(std::string* error = nullptr);

// Whether this process may make files in UserDataDir() and, when it holds data.db, write
// that file. On false, error (when given) names the folder or file and the system's reason.
bool UserDataDirWritable(std::string* error = nullptr);
