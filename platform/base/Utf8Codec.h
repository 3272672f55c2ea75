#pragma once
// UTF-8 <-> wide text. Wide text is UTF-32 here; every character of the Unicode range
// round-trips. Ill-formed input (bad UTF-8 sequences, surrogates, values beyond U+10FFFF)
// becomes U+FFFD. A NUL inside the input ends the result, as the text functions of the
// system expect.
#include <cstddef>
#include <string>

std::string WideToUtf8(const wchar_t* text, size_t length);
std::string WideToUtf8(const wchar_t* text);  // NUL-terminated; null gives ""
std::string WideToUtf8(const std::wstring& text);

std::wstring Utf8ToWide(const char* text, size_t length);
std::wstring Utf8ToWide(const char* text);  // NUL-terminated; null gives ""
std::wstring Utf8ToWide(const std::string& text);
