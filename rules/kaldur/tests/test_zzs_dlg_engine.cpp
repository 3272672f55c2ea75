// The engines the integer rule's panel makes: on the text the panel itself generates, on the
// pools of the module's service.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"
#include "rulerows/tessik/CZZSRow.h"
#include "rules/kaldur/panel/ZZSDlg.h"
#include "rules/kaldur/tests/EngineTestSupport.h"

namespace {

class PanelEngineTest : public ::testing::Test {
protected:
    // The bus is published before a test body runs, since the engines made there report and
    // deliver through it.
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        // Work is joined while the pointer still stands. Cleared first, a job that is still
        // running could look up the bus and find null.
        bus_.JoinAll();
        SetTivolkPtr(nullptr);
    }

    EngineBus bus_;
    plat::MessageBoxRecorder boxes_;
    QWidget host_;
};

TEST_F(PanelEngineTest, AnEngineOfThePanelsOwnTextRunsToTheWantedCount) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    dlg.GetRHDataPtr()->wanted = 15;
    ASSERT_TRUE(dlg.OnAddOperation(gCmd::kAdd));  // every range follows [0, 100]
    CZZSRow* row = dlg.RowWindows()[0];
    // Controls are found by object name, which is the control's id written in decimal.
    row->findChild<QCheckBox*>(QString::number(CZZSRow::IDC_ENABLED))->setChecked(true);
    dlg.findChild<QSpinBox*>(QString::number(ZZSDlg::IDC_STEP))->setValue(1);
    const std::string text = dlg.GenerateStr();
    ASSERT_FALSE(text.empty());
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(text));

    iEngine* engine = dlg.CreateEngine(&rule);
    ASSERT_NE(engine, nullptr);
    // The count is read through the return value of a change: 0 after the decrement shows it stood
    // at 1. The increment after it restores that 1 for DestroyEngine to take away.
    EXPECT_EQ(dlg.DecEngineCount(), 0);  // CreateEngine counted it
    dlg.IncEngineCount();
    EXPECT_EQ(engine->GetWanted(), 15);
    // The callback ignores its argument and sleeps 1 ms, so pauses during the run stay short.
    engine->SetMasterPause([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    engine->Start();
    engine->m_Task.Wait();
    // The run may end with more than 15 problems, while the output below must hold exactly 15
    // cells.
    EXPECT_GE(engine->GetProduced(), 15);
    engine->Output(L"T", "", nullptr);
    EXPECT_EQ(bus_.blocks, 1);
    EXPECT_EQ(bus_.cells.size(), 15u);
    for (const Cell& cell : bus_.cells)
        EXPECT_EQ(cell.templ, L"ZZSTemplete");
    EXPECT_TRUE(bus_.notices.empty());
    dlg.DestroyEngine(engine);
    EXPECT_EQ(dlg.IncEngineCount(), 1);  // DestroyEngine brought it back to 0
    EXPECT_TRUE(bus_.Diagnostics().empty());
    EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(PanelEngineTest, ATextTheEngineRefusesMakesNoEngine) {
    ZZSDlg dlg(L"libKaldur.so", &host_);
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(dlg.GenerateStr()));
    rule.find_child("CORE")->find_child("RESULT")->set_attr("STEP", "1");  // no row to take it
    EXPECT_EQ(dlg.CreateEngine(&rule), nullptr);
    EXPECT_EQ(dlg.CreateEngine(nullptr), nullptr);
    EXPECT_EQ(bus_.Diagnostics().size(), 2u);  // the engine says why
    // An increment that returns 1 proves the count was still 0 after both refusals.
    EXPECT_EQ(dlg.IncEngineCount(), 1);        // none was counted
}

}  // namespace
