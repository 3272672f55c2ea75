#pragma once
// Helpers of the integer core's tests and of the rules' tests that build on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "rulerows/intcore/ZZSCoreRow.h"
#include "testsupport/NoticeRecorder.h"

// Installs a NoticeRecorder as this module's service for the test's life; no diagnostics are
// expected.
class WithNotices : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override {
        EXPECT_TRUE(service_.diagnostics.empty()) << service_.diagnostics.front();
        SetTivolkPtr(nullptr);
    }
    // The notices sent since the last call.
    std::vector<std::wstring> TakeNotices() {
        std::vector<std::wstring> notices;
        notices.swap(service_.notices);
        return notices;
    }
    NoticeRecorder service_;
};

// "请检查" + label + "范围"
inline std::wstring RangeNotice(const std::wstring& label) {
    return L"\u8BF7\u68C0\u67E5" + label + L"\u8303\u56F4";
}
// 太多运算规则！
inline const std::wstring kTooManyRowsNotice = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";
// "第n条运算规则的取值范围无效！"
inline std::wstring RowRangeNotice(int n) {
    return L"\u7B2C" + std::to_wstring(n) +
           L"\u6761\u8FD0\u7B97\u89C4\u5219\u7684\u53D6\u503C\u8303\u56F4\u65E0\u6548\uFF01";
}
// "第n条运算规则的候选步数不应该超过10步！"
inline std::wstring RowCountNotice(int n) {
    return L"\u7B2C" + std::to_wstring(n) +
           L"\u6761\u8FD0\u7B97\u89C4\u5219\u7684\u5019\u9009\u6B65\u6570\u4E0D\u5E94\u8BE5\u8D85"
           L"\u8FC710\u6B65\uFF01";
}

// A row of the operation whose operand ranges and result range are given; the other two
// ranges stay [0, 100]; no range follows the final result unless `follow`.
inline ZZSCoreRow MakeRow(int op, ZSRange dl, ZSRange dr, ZSRange mv, bool follow = false) {
    ZZSCoreRow row;
    row.m_nOpe = op;
    row.DL = dl;
    row.DR = dr;
    row.MV = mv;
    row.DL_A = row.ML_A = row.DR_A = row.MR_A = row.MV_A = follow;
    return row;
}
