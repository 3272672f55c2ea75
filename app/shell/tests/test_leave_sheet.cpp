// Leaving the sheet: a question only when its data blocks changed since it was kept, and what
// each answer does to the sheet and the store.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/LeaveSheet.h"
#include "platform/runtime/MessageBox.h"

namespace {

TEST(LeaveSheet, AsksOnlyWhenChangedSinceKeptAndEachAnswerDoesItsPart) {
    using Outcome = LeaveSheet::Outcome;
    const std::string kept = "kept sheet";
    struct Case {
        const char* name;
        std::string sheet;  // the data blocks' text at the close ("" : no data block)
        int answer;
        bool stores;  // what the save answers
        Outcome outcome;
        bool asked;
        bool saved;
    };
    const Case cases[] = {
        {"empty sheet", "", plat::IDYES, true, Outcome::kUnchanged, false, false},
        {"as kept", kept, plat::IDYES, true, Outcome::kUnchanged, false, false},
        {"yes", "changed", plat::IDYES, true, Outcome::kSaved, true, true},
        {"yes, not kept", "changed", plat::IDYES, false, Outcome::kStayed, true, true},
        {"no", "changed", plat::IDNO, true, Outcome::kDiscarded, true, false},
        {"cancel", "changed", plat::IDCANCEL, true, Outcome::kStayed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int saves = 0;
        LeaveSheet leave([&] {
            ++saves;
            if (c.stores)
                leave.Kept(c.sheet);  // as "保存题目" does with what it stored
            return c.stores;
        });
        leave.Kept(kept);
        plat::MessageBoxRecorder boxes(c.answer);
        EXPECT_EQ(leave.Leave(c.sheet), c.outcome);
        const auto entries = boxes.Entries();
        ASSERT_EQ(entries.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(entries[0].text, L"是否 保存 已生成的题目？");
            EXPECT_EQ(entries[0].caption, L"保存确认!!");
            EXPECT_EQ(entries[0].type, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        }
        EXPECT_EQ(saves, c.saved ? 1 : 0);
        // A kept sheet is the new baseline; every other answer leaves the change as it is, so
        // the next close asks again.
        EXPECT_EQ(leave.Modified(c.sheet), c.asked && c.outcome != Outcome::kSaved);
        EXPECT_EQ(leave.Modified(kept), c.outcome == Outcome::kSaved);
    }
}

TEST(LeaveSheet, TheStartIsAnEmptyKeptSheetAndNobodyToAskStays) {
    LeaveSheet leave([] { return true; });
    EXPECT_FALSE(leave.Modified(""));
    EXPECT_TRUE(leave.Modified("generated"));
    // Nobody can be asked (no box handler): the cautious answer keeps the sheet.
    EXPECT_EQ(leave.Leave("generated"), LeaveSheet::Outcome::kStayed);
    leave.Kept("generated");
    EXPECT_FALSE(leave.Modified("generated"));
    // Emptied after it was kept: nothing left to lose.
    EXPECT_FALSE(leave.Modified(""));
}

}  // namespace
