#pragma once
// What the rule head tests share: the module's bus and program folder pointed at the test's
// own, every box recorded, and the module's pointers reset after each test.
// Members of derived fixtures are destroyed while the bus is still the fixture's.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "modules/FakeRule.h"
#include "platform/crindle/AutoWidthComboBox.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "testsupport/FakeTivolk.h"
#include "testsupport/TempDir.h"

// 一年级, 二年级, 上册, 下册
inline const std::wstring kGrade1 = L"[\u4E00\u5E74\u7EA7]";
inline const std::wstring kGrade2 = L"[\u4E8C\u5E74\u7EA7]";
inline const std::wstring kTerm1 = L"[\u4E0A\u518C]";
inline const std::wstring kTerm2 = L"[\u4E0B\u518C]";

class RuleHeadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        SetProgramDir(dir_.path().string());
    }
    // After the heads and rules of derived fixtures are gone (they unsubscribe from the bus).
    ~RuleHeadFixture() override {
        g_pDbMap.store(nullptr);
        g_pDbSample.store(nullptr);
        g_pIconStrip.store(nullptr);
        g_pRulesMap.store(nullptr);
        SetProgramDir("");
        SetTivolkPtr(nullptr);
    }

    template <class T>
    static T* Control(CRuleHead& head, int id) {
        T* control = head.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static QString Text(const std::wstring& text) { return QString::fromStdWString(text); }

    FakeTivolk bus_;
    TempDir dir_{"varnel_rulehead_"};
    plat::MessageBoxRecorder boxes_;
};
