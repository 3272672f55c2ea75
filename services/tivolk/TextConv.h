#pragma once
// Text conversions between Windows code page numbers, UTF-8 and wide text, shared by the
// components of the library.
//
// The ANSI code page of the process is UTF-8 (65001); code page 0 (the system ANSI page)
// means the same. Other code pages are reached through iconv ("CP936", "CP1252", ...).
// A NUL inside the input ends the text. A conversion that fails (an unknown code page,
// bytes that are not valid in the source page, a character the target page lacks) gives an
// empty result; there is no default character. Ill-formed UTF-8 and lone surrogates become
// U+FFFD, as the UTF-8 codec does.
#include <cstddef>
#include <string>

namespace tivolk {

constexpr int kCodePageAcp = 0;       // the system ANSI code page
constexpr int kCodePageUtf8 = 65001;  // UTF-8

// The ANSI code page of the process (65001).
int AnsiCodePage();

// iconv's name of a Windows code page number ("UTF-8" for 0 and 65001, "CP<n>" otherwise).
std::string IconvName(int codePage);

// `length` counts bytes of narrow text and characters of wide text; the text ends at its
// first NUL within that length.
std::wstring CodePageToWide(int codePage, const char* text, size_t length);
std::string WideToCodePage(int codePage, const wchar_t* text, size_t length);
std::string ConvertCodePage(int from, int to, const char* text, size_t length);

// A wide path as the narrow path that the C library's file functions take, and back.
std::string ToAnsiPath(const wchar_t* path);  // null gives ""
std::string ToAnsiPath(const std::wstring& path);
std::wstring FromAnsiPath(const std::string& path);

}  // namespace tivolk
