/*
 * Checks the conversion between UTF-8 and wide text in both directions: valid characters,
 * ill-formed input, and where a text ends.
 */
#include <gtest/gtest.h>

#include "platform/base/Utf8Codec.h"

TEST(Utf8Codec, RoundTripsBmpAndSupplementaryCharacters) {
    const std::wstring samples[] = {L"", L"abc", L"\u563F\u563F", L"x\u00E9\u20AC",
                                    L"\U0001F600 \U00020000"};
    for (const auto& w : samples) {
        EXPECT_EQ(Utf8ToWide(WideToUtf8(w)), w);
    }
    // Fixed bytes are needed besides the round trip, which would also pass if both directions
    // shared the same mistake.
    EXPECT_EQ(WideToUtf8(L"\u563F"), "\xE5\x98\xBF");
    EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Utf8Codec, IllFormedInputBecomesReplacementCharacter) {
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"\xC3", L"\uFFFD"},              // truncated
        {"a\x80z", L"a\uFFFDz"},          // stray continuation byte
        {"\xC0\xAF", L"\uFFFD"},          // overlong
        {"\xED\xA0\x80", L"\uFFFD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD"},  // beyond U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.in;
    // A lone surrogate and a value past U+10FFFF each give their own replacement character; the
    // final 0 only ends the array.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(WideToUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Codec, NulEndsTheTextAndNullIsEmpty) {
    // The explicit length 5 keeps the zero and "cd" inside the string; without it the literal
    // would already stop at "ab".
    EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(WideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), L"");
}
