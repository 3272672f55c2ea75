#pragma once
// The program folder: the folder of the running executable, where the shared objects live (it
// holds only what is built; what the program keeps is in the user's data folder,
// UserDataDir.h). Each module keeps its own copy of the setting.
#include <string>

// The full path of the running executable (UTF-8); "" when it cannot be read.
std::string ExecutablePath();

// The program folder as a UTF-8 path ending with '/'.
std::string ProgramDir();

// Points this module's program folder elsewhere (tests); an empty text restores the folder of
// the running executable. A missing trailing '/' is added.
void SetProgramDir(const std::string& dir);
