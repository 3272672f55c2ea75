#pragma once
// Helpers of the number kinds' tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/TivolkBinding.h"
#include "testsupport/NoticeRecorder.h"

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
