// The settings tree "ALLLOCALDATA": a stored tree as an attacker may write it into table
// "global", read by the local settings service, which then reads, writes and saves through
// its bus requests; a second service reads what the first saved.
//
// Input: a path (short piece), a value (short piece), then the stored tree's text.
//
// Round trip: a value written under a path and saved is read back by the next service. The
// node text cannot hold every name its writer takes yet (a name starting with a blank, the
// noise item's name), and a stored tree whose nodes begin with a child in place of their name
// pair reads back right but cannot keep writes; both are known and mended apart, so a write
// whose path or tree has either is run but not checked.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/store/LocalDataHelper.h"
#include "foundation/serialize_utf8.h"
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

// A name the node text does not give back as written (see above).
bool LostName(const std::string& name) {
    return (!name.empty() && std::isspace(static_cast<unsigned char>(name[0]))) ||
           name == serialize_utf8::kNoiseName;
}

// Whether the write of the value under the path is one the known faults touch: a component
// the node text loses, or a stored tree with a node that has children but no name pair.
bool KnownLoss(const std::string& path, const serialize_utf8* tree) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        if (LostName(path.substr(start, end - start)))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!tree)
        return false;
    if (tree->attrs().empty() && !tree->children().empty())
        return true;
    for (const auto& pair : tree->attrs())
        if (LostName(pair.first))
            return true;
    for (const serialize_utf8* child : tree->children())
        if (KnownLoss("", child))
            return true;
    return false;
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
    serialize_utf8 tree;
    const bool parsed = tree.load(stored);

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
        if (!settings.Save() || !plainPath || !taken || KnownLoss(path, parsed ? &tree : nullptr))
            return 0;
    }
    LocalDataHelper next;
    if (ReadStr(path) != value)
        fuzz::Fault("settings_tree", "a saved value is not read back by the next service");
    return 0;
}
