#pragma once
// A service stand-in whose program folder is a given folder (data.db lives there), with a
// working bus: subscriptions and synchronous dispatches reach their handlers, and diagnostics
// are recorded instead of dispatched. Tests of the stores, the rule library and the program's
// panes derive from it to record what else they need.
#include <filesystem>
#include <string>

#include "interfaces/BusIds.h"
#include "testsupport/FakeTivolk.h"
#include "testsupport/RecordingTivolk.h"

class FolderBus : public RecordingTivolk {
public:
    explicit FolderBus(const std::filesystem::path& folder) : folder_(folder.wstring() + L"/") {}

    std::wstring GetModuleDir() override { return folder_; }
    bool Subscribe(unsigned int id, iMsg* handler) override { return bus_.Subscribe(id, handler); }
    bool Unsubscribe(unsigned int id, iMsg* handler) override {
        return bus_.Unsubscribe(id, handler);
    }
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_DIAGNOSTIC_TEXT)
            return RecordingTivolk::Dispatch(id, wparam, lparam);
        return bus_.Dispatch(id, wparam, lparam);
    }

    // Diagnostics whose text holds the part.
    size_t DiagnosticsWith(const std::string& part) {
        size_t n = 0;
        for (const std::string& text : Diagnostics())
            n += text.find(part) != std::string::npos;
        return n;
    }

protected:
    FakeTivolk bus_;

private:
    std::wstring folder_;
};
