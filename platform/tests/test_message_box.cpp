#include <gtest/gtest.h>

#include "platform/runtime/MessageBox.h"

TEST(MessageBox, RecorderCapturesBoxesAndAnswers) {
    plat::MessageBoxRecorder rec(plat::IDNO);
    EXPECT_EQ(plat::MessageBox(L"Load failed", L"Error", plat::MB_OK | plat::MB_ICONERROR),
              plat::IDNO);
    auto entries = rec.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, L"Load failed");
    EXPECT_EQ(entries[0].caption, L"Error");
    EXPECT_EQ(entries[0].type, plat::MB_OK | plat::MB_ICONERROR);
}

TEST(MessageBox, RecordersNestAndRestoreThePreviousHandler) {
    plat::MessageBoxRecorder outer;
    {
        plat::MessageBoxRecorder inner;
        plat::MessageBox(L"inner", L"c");
        EXPECT_EQ(inner.Entries().size(), 1u);
    }
    plat::MessageBox(L"outer", L"c");
    EXPECT_EQ(outer.Entries().size(), 1u);
}

TEST(MessageBox, DefaultAnswerWithoutHandler) {
    EXPECT_EQ(plat::DefaultAnswer(plat::MB_YESNO), plat::IDYES);
    EXPECT_EQ(plat::DefaultAnswer(plat::MB_OK), plat::IDOK);
}
