#pragma once
// A service stand-in that keeps the user notices sent through the host (MSG_NOTICE_TEXT, the
// wide text the sender points to) and the diagnostics dispatched on the bus. Not thread-safe:
// for tests that send from the test's own thread.
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/BusPayload.h"
#include "testsupport/StubTivolk.h"

class NoticeRecorder : public StubTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*BusWParam<MSG_NOTICE_TEXT>(wparam));
        return 0;
    }
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_DIAGNOSTIC_TEXT)
            diagnostics.emplace_back(BusWParam<MSG_DIAGNOSTIC_TEXT>(wparam));
        return 0;
    }
    std::vector<std::wstring> notices;
    std::vector<std::string> diagnostics;
};
