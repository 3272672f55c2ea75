#pragma once
// Helpers of the number kinds' tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "testsupport/StubTivolk.h"

// Keeps the user notices sent through the host and the diagnostics dispatched on the bus.
class NoticeRecorder : public StubTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*reinterpret_cast<const std::wstring*>(wparam));
        return 0;
    }
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_DIAGNOSTIC_TEXT)
            diagnostics.emplace_back(reinterpret_cast<const char*>(wparam));
        return 0;
    }
    std::vector<std::wstring> notices;
    std::vector<std::string> diagnostics;
};

// Installs a NoticeRecorder as this module's service for the test's life.
class WithService : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override {
        EXPECT_TRUE(service_.diagnostics.empty()) << service_.diagnostics.front();
        SetTivolkPtr(nullptr);
    }
    NoticeRecorder service_;
};

// The int thrown by f, or 0 when it throws nothing.
inline int Thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (int code) {
        return code;
    }
    return 0;
}
