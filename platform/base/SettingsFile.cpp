#include "platform/base/SettingsFile.h"

#include <cstdlib>

namespace plat {

std::string SettingsFileName() {
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/Quorvex/Info.ini";
}

}  // namespace plat
