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

// Why the data folder cannot be made or written: the place that refused and the system's
// reason, so that a caller tells the user in its own words and logs Describe().
struct DataDirFault {
    enum class Kind {
        kNoHome,      // neither XDG_DATA_HOME nor HOME names a folder (path is "")
        kNotAFolder,  // path, a folder on the way or the data folder itself, is something else
        kFolder,      // the folder path cannot be made, or may not be written (error)
        kDatabase,    // the regular file data.db (path) may not be written (error)
    };
    Kind kind = Kind::kNoHome;
    std::string path;  // without a trailing '/'
    int error = 0;     // errno for kFolder and kDatabase, else 0
    // "<path>: <the system's words>" in English, for the log.
    std::string Describe() const;
};

// Makes UserDataDir() and the missing folders above it (mode 0700); true when it is a folder
// afterwards. On false, fault (when given) says where and why.
bool MakeUserDataDir(DataDirFault* fault = nullptr);

// Whether this process may make files in UserDataDir() and, when a regular file data.db stands
// there, write that file. Nothing else at data.db's name is looked at, and a link is never
// followed: the start's check of data.db moves a link, folder or device there aside before
// anything opens it, so none is ever written through. On false, fault (when given) says where
// and why.
bool UserDataDirWritable(DataDirFault* fault = nullptr);
