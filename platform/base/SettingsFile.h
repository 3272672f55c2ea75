#pragma once
// The program's settings file (what the original kept under the registry key
// "Software\Quorvex\Info"): an INI file in the user's configuration folder, read and written
// through QSettings by the layers that keep a setting there. The folder is looked up at each
// call, so a test that points XDG_CONFIG_HOME elsewhere gets its own file.
#include <string>

namespace plat {

// $XDG_CONFIG_HOME/Quorvex/Info.ini when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/Quorvex/Info.ini (UTF-8).
std::string SettingsFileName();

}  // namespace plat
