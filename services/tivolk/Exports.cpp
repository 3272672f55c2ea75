// Entry points of the service library.
#include <new>

#include "services/tivolk/Lifetime.h"
#include "services/tivolk/TivolkProxy.h"

#define TIVOLK_API __attribute__((visibility("default")))

namespace {
// The library notices the process's exit from its load on.
struct WatchFromLoad {
    WatchFromLoad() { tivolk::WatchForExit(); }
} g_watchFromLoad;
}  // namespace

// Each new instance watches for the exit again: its module's static destructors, which
// release it, were registered before this and so run after the hook.
extern "C" TIVOLK_API iTivolkProxy* NewInstance() {
    tivolk::WatchForExit();
    return new (std::nothrow) TivolkProxy();
}

extern "C" TIVOLK_API void DeleteInstance(iTivolkProxy* instance) {
    if (!instance)
        return;
    delete static_cast<TivolkProxy*>(instance);
    tivolk::DestroyPools();
    tivolk::DestroyBus();
}

// Exported for compatibility; nothing uses them.
class TIVOLK_API CTivolk {
public:
    CTivolk();
    CTivolk& operator=(const CTivolk&);
};
CTivolk::CTivolk() {}
CTivolk& CTivolk::operator=(const CTivolk&) {
    return *this;
}
TIVOLK_API int fnTivolk() {
    return 42;
}
TIVOLK_API int nTivolk = 0;
