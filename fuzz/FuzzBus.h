#pragma once
// The service stand-in of the fuzz targets: the test's folder bus (working subscriptions and
// dispatches, the check digest) over the scratch folder, made once per process and set as the
// service library; diagnostics are dropped, not kept, so a long run does not grow with them.
// A post owning its payload is delivered at once, as the host would deliver it later, and
// its payload freed.
#include "foundation/bindings/TivolkBinding.h"
#include "fuzz/Scratch.h"
#include "testsupport/FolderBus.h"

namespace fuzz {

class FuzzBus final : public FolderBus {
public:
    FuzzBus() : FolderBus(ScratchFolder()) {}
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        return id == MSG_DIAGNOSTIC_TEXT ? 0 : FolderBus::Dispatch(id, wparam, lparam);
    }
    int PostOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                  PayloadDeleter deleter) override {
        Dispatch(id, wparam, lparam);
        if (deleter)
            deleter(wparam, lparam);
        return 1;
    }
};

// The process's bus, set as the service library on first use and kept to the end.
inline FuzzBus& TheBus() {
    static FuzzBus* bus = [] {
        auto* made = new FuzzBus;
        SetTivolkPtr(made);
        return made;
    }();
    return *bus;
}

}  // namespace fuzz
