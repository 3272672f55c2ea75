/*
 * Checks the text conversions between code pages, UTF-8 and wide strings by comparing exact
 * results. Output strings are pre-filled or reused, which shows that a call replaces the old value
 * even when it fails. The expected values rely on the ANSI code page being UTF-8 and on wchar_t
 * holding a full code point, as on Linux.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/tivolk/TextConv.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

const std::string kHeyGbk = "\xBA\xD9";       // 嘿 in code page 936
const std::string kHeyUtf8 = "\xE5\x98\xBF";  // 嘿 in UTF-8
const std::wstring kHeyWide = L"\u563F";

struct ConvertCase {
    const char* name;
    int from;
    int to;
    std::string input;  // may hold a NUL
    int length;         // -1: up to the NUL
    // Empty for a failure as well as for empty input; the test sees no other sign of an error.
    std::string expected;
};

TEST(TextConv, ConvertCodePageTable) {
    // Lengths count bytes: 3 bytes of "a", BA D9 and "b" keep the "a" and the whole character,
    // while 2 bytes end inside it, and then not even the "a" is returned. With equal pages the
    // text is taken up to the NUL, whatever the length says.
    const ConvertCase cases[] = {
        {"gbk to utf8", 936, 65001, kHeyGbk, -1, kHeyUtf8},
        {"utf8 to gbk", 65001, 936, "a" + kHeyUtf8, -1, "a" + kHeyGbk},
        {"acp is utf8", 0, 936, kHeyUtf8, -1, kHeyGbk},
        {"length cuts the input", 936, 65001, "a" + kHeyGbk + "b", 3, "a" + kHeyUtf8},
        {"cut inside a character fails", 936, 65001, "a" + kHeyGbk, 2, ""},
        {"nul inside the input ends it", 936, 65001, std::string("a\0b", 3), 3, "a"},
        {"equal pages ignore the length", 936, 936, "ab" + kHeyGbk, 1, "ab" + kHeyGbk},
        {"equal pages stop at the nul", 936, 936, std::string("a\0b", 3), 3, "a"},
        {"unmappable character fails", 65001, 936, "a\xF0\x9F\x98\x80", -1, ""},
        {"invalid source bytes fail", 936, 65001, "a\xFF", -1, ""},
        {"unknown code page fails", 12345, 65001, "abc", -1, ""},
        {"cp1252", 1252, 65001, "\x80", -1, "\xE2\x82\xAC"},
        {"ill-formed utf8 becomes U+FFFD", 65001, 0, "a\xFF", -1, "a\xEF\xBF\xBD"},
        {"empty input", 936, 65001, "", -1, ""},
        {"negative length other than -1", 936, 65001, "abc", -2, ""},
    };
    TivolkProxy proxy;
    for (const ConvertCase& c : cases) {
        std::string out = "stale";
        proxy.ConvertCodePage(c.from, c.to, c.input.c_str(), c.length, &out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(TextConv, WideConversions) {
    TivolkProxy proxy;
    std::wstring wide = L"stale";
    proxy.CodePageToWide(936, kHeyGbk.c_str(), &wide);
    EXPECT_EQ(wide, kHeyWide);
    std::string narrow = "stale";
    proxy.WideToCodePage(936, kHeyWide.c_str(), &narrow);
    EXPECT_EQ(narrow, kHeyGbk);
    // Code page 936 has no place for this character. narrow still holds the previous result and
    // must end up empty.
    proxy.WideToCodePage(936, L"\U0001F600", &narrow);
    EXPECT_EQ(narrow, "");

    EXPECT_EQ(proxy.GetAnsiCodePage(), 65001);
    EXPECT_EQ(proxy.AnsiToWide(kHeyUtf8.c_str()), kHeyWide);
    EXPECT_EQ(proxy.WideToAnsi(kHeyWide.c_str()), kHeyUtf8);
    proxy.AnsiToUtf8(kHeyUtf8.c_str(), &narrow);
    EXPECT_EQ(narrow, kHeyUtf8);
    proxy.Utf8ToAnsi("", &narrow);
    EXPECT_EQ(narrow, "");

    // Outside the Basic Multilingual Plane: one wide character, the same four bytes back.
    const char* smile = "\xF0\x9F\x98\x80";
    EXPECT_EQ(proxy.Utf8ToWide(smile), L"\U0001F600");
    EXPECT_EQ(proxy.WideToUtf8(L"\U0001F600"), smile);

    proxy.WideToUtf8NOut(L"abc", 2, &narrow);
    EXPECT_EQ(narrow, "ab");
    proxy.WideToUtf8N(L"abc", &narrow);
    EXPECT_EQ(narrow, "abc");
    proxy.Utf8ToWideNOut("a\0b", 3, &wide);
    EXPECT_EQ(wide, L"a");
    proxy.Utf8ToWideNOut(kHeyUtf8.c_str(), 0, &wide);
    EXPECT_EQ(wide, L"");
    // Null is taken as empty text.
    proxy.Utf8ToWideN(nullptr, &wide);
    EXPECT_EQ(wide, L"");
}

TEST(TextConv, AnsiPathsAreUtf8) {
    EXPECT_EQ(tivolk::ToAnsiPath(L"/tmp/" + kHeyWide), "/tmp/" + kHeyUtf8);
    EXPECT_EQ(tivolk::FromAnsiPath("/tmp/" + kHeyUtf8), L"/tmp/" + kHeyWide);
    EXPECT_EQ(tivolk::ToAnsiPath(static_cast<const wchar_t*>(nullptr)), "");
}

}  // namespace
