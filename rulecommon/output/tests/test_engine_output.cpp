// The cell output of a run: with the caller's block (a combiner's) the cells only join it and
// the set's notice stays unsent; with the engine's own block the block is handed over and the
// notice follows.
#include <gtest/gtest.h>

#include <mutex>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/output/EngineOutput.h"
#include "testsupport/RecordingTivolk.h"

namespace {

class OutputBus : public RecordingTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == MSG_NOTICE_TEXT)
            ++notices;
        if (id == MSG_SUBJECTS_READY)
            ++blocks;
        return 0;
    }
    int notices = 0;
    int blocks = 0;

private:
    std::mutex mutex_;
};

TEST(EngineOutputTest, OnlyAnEnginesOwnBlockIsHandedOverAndCarriesTheNotice) {
    OutputBus bus;
    SetTivolkPtr(&bus);
    ProblemSet set;
    set.problems = {{L"1+1", L"2", 0}, {L"2+2", L"4", 0}};
    set.notice = L"short";  // a shortfall or "no answer" notice
    CellDataOneSet callers;
    OutputProblemSet(set, &callers);
    EXPECT_EQ(callers.GetDataSize_OS(), 2);
    EXPECT_EQ(bus.notices, 0);
    EXPECT_EQ(bus.blocks, 0);
    OutputProblemSet(set, nullptr);
    EXPECT_EQ(bus.notices, 1);
    EXPECT_EQ(bus.blocks, 1);
    SetTivolkPtr(nullptr);
}

}  // namespace
