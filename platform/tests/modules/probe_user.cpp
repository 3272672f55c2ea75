// libProbeUser.so: casts what the maker made and catches what it throws.
#include <typeinfo>

#include "probe.h"

#define PROBE_ENTRY extern "C" __attribute__((visibility("default")))

// The local interface reached from the owned one (a cross cast), -1 when the cast fails.
PROBE_ENTRY int ProbeTwice(iProbe* probe) {
    auto* local = dynamic_cast<iLocalProbe*>(probe);
    return local ? local->Twice() : -1;
}

// The owned interface reached back from the local one, -1 when the cast fails.
PROBE_ENTRY int ProbeValueOfLocal(iProbe* probe) {
    auto* local = dynamic_cast<iLocalProbe*>(probe);
    auto* owned = local ? dynamic_cast<iProbe*>(local) : nullptr;
    return owned ? owned->Value() : -1;
}

// Calls `raise` (an entry point of another module) and answers the code of what it caught:
// +code for a ProbeError, -code for a LocalProbeError, 0 for anything else or nothing.
PROBE_ENTRY int ProbeCatch(void (*raise)(int), int code) {
    try {
        raise(code);
    } catch (const ProbeError& e) {
        return e.code;
    } catch (const LocalProbeError& e) {
        return -e.code;
    } catch (...) {
        return 0;
    }
    return 0;
}

PROBE_ENTRY const std::type_info* ProbeOwnedType() {
    return &typeid(iProbe);
}

PROBE_ENTRY const std::type_info* ProbeLocalType() {
    return &typeid(iLocalProbe);
}
