// The settings tree "ALLLOCALDATA": a stored tree as an attacker may write it into table
// "global", read by the local settings service, which then reads, writes and saves through
// its bus requests; a second service reads what the first saved.
//
// Input: a path (short piece), a value (short piece), then the stored tree's text.
//
// Round trip: a value written under a path and taken by the service is read back by the next
// service once saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/store/LocalDataHelper.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Input.h"
#include "fuzz/Scratch.h"
#include "interfaces/BusIds.h"
#include "services/tablestore/db_global.h"

namespace {

std::string ReadStr(const std::string& path) {
    std::string value = "?";
    fuzz::TheBus().Dispatch(MSG_LOCAL_READ_STR, reinterpret_cast<uintptr_t>(path.c_str()),
                            reinterpret_cast<intptr_t>(&value));
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    db_global::SetDatabaseFolder(fuzz::FreshFolder("settings").string());
    fuzz::Input input(data, size);
    const std::string path = input.Short();
    const std::string value = input.Short();
    const std::string stored = input.Rest();
    if (!db_global::SaveGlobalData(LocalDataHelper::kRootName, stored))
        return 0;

    // Only a path without a NUL reaches the service whole.
    const bool plainPath = path.find('\0') == std::string::npos;
    {
        LocalDataHelper settings;
        ReadStr(path);
        fuzz::TheBus().Dispatch(MSG_LOCAL_WRITE_STR, reinterpret_cast<uintptr_t>(path.c_str()),
                                reinterpret_cast<intptr_t>(&value));
        // A write the service refuses (a value it cannot hold, a key that names its node)
        // is not checked further.
        const bool taken = ReadStr(path) == value;
        if (!settings.Save() || !plainPath || !taken)
            return 0;
    }
    LocalDataHelper next;
    if (ReadStr(path) != value)
        fuzz::Fault("settings_tree", "a saved value is not read back by the next service");
    return 0;
}
