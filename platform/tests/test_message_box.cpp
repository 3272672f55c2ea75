/*
 * Checks who answers a message box: a recorder while one lives, otherwise the default answer for
 * the box's flags, with caption and text passed to the sink. Handler and sink are shared state, so
 * the recorders' scopes and the restored sink keep one test from affecting the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // inner is destroyed by now, so outer answers again; its single entry also shows that the box
    // shown under inner did not reach it.
    plat::MessageBox(L"outer", L"c");
    EXPECT_EQ(outer.Entries().size(), 1u);
}

// Nobody can be asked: the cautious answer, and the text goes to the sink (the log).
TEST(MessageBox, WithoutHandlerTheCautiousAnswerAndTheTextReachesTheSink) {
    // Static so that the lambda can use it without a capture; cleared because it outlives one run
    // of the test.
    static std::vector<std::wstring> seen;
    seen.clear();
    plat::BoxTextSink previous =
        plat::SetBoxTextSink([](const wchar_t* caption, const wchar_t* text) {
            seen.push_back(caption + (L"|" + std::wstring(text)));
        });
    struct Case {
        unsigned type;
        int answer;
    };
    for (const Case& c :
         {Case{plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDNO},
          Case{plat::MB_YESNOCANCEL, plat::IDCANCEL}, Case{plat::MB_OKCANCEL, plat::IDCANCEL},
          Case{plat::MB_OK | plat::MB_ICONERROR, plat::IDOK}}) {
        EXPECT_EQ(plat::MessageBox(L"Delete?", L"Confirm", c.type), c.answer) << c.type;
        EXPECT_EQ(plat::DefaultAnswer(c.type), c.answer) << c.type;
    }
    // One entry for each of the four boxes: the DefaultAnswer calls in the loop add none.
    EXPECT_EQ(seen, std::vector<std::wstring>(4, L"Confirm|Delete?"));

    plat::MessageBoxRecorder recorder(plat::IDYES);  // a handler answers: nothing reaches the sink
    EXPECT_EQ(plat::MessageBox(L"Asked", L"c", plat::MB_YESNO), plat::IDYES);
    EXPECT_EQ(seen.size(), 4u);
    plat::SetBoxTextSink(previous);
}
