#pragma once
// String operations that take the size of their destination, for every plug-in. Each checks
// its arguments first: a null destination or size 0 gives EINVAL and changes nothing; a null
// source or a result that does not fit leaves an empty destination and gives EINVAL or
// ERANGE; with the count kTruncate as much as fits is copied and STRUNCATE is returned.
// 0 means success. Narrow text is UTF-8 (the system's ANSI code page).
#include <cstddef>
#include <string>

#include "page/paint/SorvaneApi.h"

class SORVANE_API UGStr {
public:
    static constexpr size_t kTruncate = static_cast<size_t>(-1);
    static constexpr int kStruncate = 80;

    static int tcscpy(wchar_t* dest, size_t size, const wchar_t* src);
    static int tcsncpy(wchar_t* dest, size_t size, const wchar_t* src, size_t count);
    static int tcscat(wchar_t* dest, size_t size, const wchar_t* src);
    static int tcsncat(wchar_t* dest, size_t size, const wchar_t* src, size_t count);
    // The next token of text (null: go on from context); null when there is none.
    static wchar_t* tcstok(wchar_t* text, const wchar_t* delimiters, wchar_t** context);
    static int strncpy(char* dest, size_t size, const char* src, size_t count);
    // printf into the buffer (numbers with a decimal point); the length written, or -1 (and
    // an empty buffer) when it does not fit or the arguments are invalid.
    static int sprintf(char* buffer, size_t size, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static int stprintf(wchar_t* buffer, size_t size, const wchar_t* format, ...);
    // UTF-8 to wide text: at most count bytes of src; the number of wide characters written
    // with the terminator, 0 on error (the buffer is then empty).
    static size_t mbstowcs(wchar_t* buffer, size_t size, const char* src, size_t count);
    // Wide text to UTF-8: at most count characters of src; converted receives the bytes
    // written with the terminator; 0, EINVAL or ERANGE.
    static int wcstombs(size_t* converted, char* buffer, size_t size, const wchar_t* src,
                        size_t count);
    // The decimal digits of value rounded to n decimals, without the point: decimalPoint
    // receives the point's position and sign 1 for a negative value. "" (both 0) when n is
    // outside 0..340 or the digits do not fit in 2n + 9 characters.
    static std::string fcvt(double value, int n, int* decimalPoint, int* sign);
};
