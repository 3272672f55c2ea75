/*
 * Calls the operator-text helpers directly with wide strings and checks what they return, what
 * they cut from their arguments and what they report. The fixture puts a fake bus behind the
 * global pointer and subscribes a recorder to diagnostic texts, so a failed lookup can be seen as
 * well as its result of 0. The last test sets the global program folder and checks the database
 * location.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "interfaces/BusIds.h"
#include "rulecommon/ostrel/OperatorText.h"
#include "testsupport/DataHome.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeTivolk.h"

namespace {

// Texts below: ＝ \uFF1D, ＜ \uFF1C, ＞ \uFF1E, ＋ \uFF0B, － \uFF0D, × \u00D7, ÷ \u00F7,
// … \u2026, « \u00AB, » \u00BB, 〖 \u3016, 〗 \u3017.
class OperatorText : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        bus_.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics_);
    }
    // bus_ ends with the fixture, so the global pointer must not outlive it.
    void TearDown() override { SetTivolkPtr(nullptr); }

    FakeTivolk bus_;
    DiagnosticRecorder diagnostics_;
};

TEST_F(OperatorText, SymbolCodes) {
    // The last row has two signs and still gives 256, the code of its first.
    const std::vector<std::pair<const wchar_t*, int>> table = {
        {L"\uFF1D", 8},   {L"\u2260", 9},   {L"\uFF1C", 10},        {L"\u2264", 11},
        {L"\uFF1E", 12},  {L"\u2265", 13},  {L"\uFF0B", 16},        {L"\uFF0D", 17},
        {L"\u00D7", 256}, {L"\u00F7", 257}, {L"\u00D7\uFF0B", 256},
    };
    for (const auto& [symbol, code] : table)
        EXPECT_EQ(gCmd::GetOpeValueBySymbol(symbol), code) << code;
    EXPECT_TRUE(diagnostics_.texts.empty());

    EXPECT_EQ(gCmd::GetOpeValueBySymbol(L"+"), 0);
    EXPECT_EQ(gCmd::GetOpeValueBySymbol(nullptr), 0);
    EXPECT_EQ(diagnostics_.texts,
              std::vector<std::string>(2, "[iFirst.cpp::gCmd::GetOpeValueBySymbol:46]-[0]"));
}

TEST_F(OperatorText, OuterBracketsAndTheirInnermostPair) {
    // Filled with junk to show that the call overwrites both, with empty text when no pair is
    // stripped.
    std::wstring opener = L"x", closer = L"x";
    EXPECT_EQ(StripOuterBrackets(L" \t[ (3\uFF0B4) ]\n", opener, closer), L"3\uFF0B4");
    EXPECT_EQ(opener, L"(");
    EXPECT_EQ(closer, L")");
    // The first bracket closes before the sign, so the outer characters are no pair.
    EXPECT_EQ(StripOuterBrackets(L"(3)\uFF0B(4)", opener, closer), L"(3)\uFF0B(4)");
    EXPECT_EQ(opener + closer, L"");
    EXPECT_EQ(StripOuterBrackets(L"\r(5)\r", opener, closer), L"\r(5)\r");  // not a blank here
}

TEST_F(OperatorText, LeadingOperatorsAndDigits) {
    EXPECT_TRUE(HasOperator(L"7\u2026"));
    EXPECT_TRUE(HasOperator(L"a\u2265b"));
    EXPECT_FALSE(HasOperator(L"3+4=7"));  // ASCII signs are no operators

    std::wstring text = L"  \uFF0B3 ";
    EXPECT_EQ(TakeLeadingOperator(text), L"\uFF0B");
    EXPECT_EQ(text, L"3");
    EXPECT_EQ(TakeLeadingOperator(text), L"");
    EXPECT_EQ(text, L"3");

    text = L" 120\uFF0B5";
    EXPECT_EQ(TakeLeadingDigits(text), L"120");
    EXPECT_EQ(text, L"\uFF0B5");
    EXPECT_EQ(TakeLeadingDigits(text), L"");
    text = L"\uFF11\uFF12";  // full-width digits are no ASCII digits
    EXPECT_EQ(TakeLeadingDigits(text), L"");

    // The minimum is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(IntToCString(-2147483647 - 1), L"-2147483648");
    EXPECT_EQ(IntToCString(42), L"42");
}

TEST_F(OperatorText, DatabaseLocationNamesDataDbInTheUsersDataFolder) {
    SetProgramDir("/opt/varnel");
    ScopedDataHome home("/opt/data", false);
    EXPECT_EQ(DatabaseLocation(), "SQLITE:/opt/data/Varnel/data.db");
    SetProgramDir("");
}

}  // namespace
