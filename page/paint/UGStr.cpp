/*
 * Copies, appends, formats and converts text into buffers of a stated size. For both character
 * types, Copy and Append check the arguments and find the offset, and CopyInto decides between
 * copying, cutting and failing. The two conversions build the whole result in a temporary string
 * first and then make the same choice. What a return value means differs: the copies give an error
 * code, the printf pair a length without the terminator, and mbstowcs a length with it.
 */
#include "page/paint/UGStr.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/base/Utf8Codec.h"

namespace {

// Needs a terminated string: callers measure the whole source before applying their count.
template <class Char>
size_t Length(const Char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Copies count characters of src (kTruncate: all) into dest at offset `at`.
template <class Char>
int CopyInto(Char* dest, size_t size, size_t at, const Char* src, size_t count) {
    size_t n = Length(src);
    if (count != UGStr::kTruncate && count < n)
        n = count;
    // One element is kept for the terminator. With size 8 and offset 5, "ab" fits (7 < 8) but
    // "abc" does not; under kTruncate, fits is 8 - 1 - 5 = 2, so "ab" is copied and the terminator
    // lands at index 7.
    if (at + n >= size) {
        if (count == UGStr::kTruncate) {
            const size_t fits = size - 1 - at;
            std::memmove(dest + at, src, fits * sizeof(Char));
            dest[size - 1] = 0;
            return UGStr::kStruncate;
        }
        // A failed append also drops the text that was already in the destination.
        dest[0] = 0;
        return ERANGE;
    }
    std::memmove(dest + at, src, n * sizeof(Char));
    dest[at + n] = 0;
    return 0;
}

template <class Char>
int Copy(Char* dest, size_t size, const Char* src, size_t count) {
    if (!dest || size == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    return CopyInto(dest, size, 0, src, count);
}

template <class Char>
int Append(Char* dest, size_t size, const Char* src, size_t count) {
    if (!dest || size == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    size_t at = 0;
    while (at < size && dest[at])
        ++at;
    if (at == size) {  // the destination is not terminated within its size
        dest[0] = 0;
        return EINVAL;
    }
    return CopyInto(dest, size, at, src, count);
}

}  // namespace

int UGStr::tcscpy(wchar_t* dest, size_t size, const wchar_t* src) {
    // One less than kTruncate still exceeds the length of a real string, so the whole source is
    // wanted, but a text that is too long fails with ERANGE instead of being cut.
    return Copy(dest, size, src, kTruncate - 1);
}

int UGStr::tcsncpy(wchar_t* dest, size_t size, const wchar_t* src, size_t count) {
    return Copy(dest, size, src, count);
}

int UGStr::tcscat(wchar_t* dest, size_t size, const wchar_t* src) {
    return Append(dest, size, src, kTruncate - 1);
}

int UGStr::tcsncat(wchar_t* dest, size_t size, const wchar_t* src, size_t count) {
    return Append(dest, size, src, count);
}

wchar_t* UGStr::tcstok(wchar_t* text, const wchar_t* delimiters, wchar_t** context) {
    // wcstok writes terminators into text and keeps its place in context, so a null text needs a
    // context left by an earlier call.
    if (!delimiters || !context || (!text && !*context))
        return nullptr;
    return std::wcstok(text, delimiters, context);
}

int UGStr::strncpy(char* dest, size_t size, const char* src, size_t count) {
    return Copy(dest, size, src, count);
}

int UGStr::sprintf(char* buffer, size_t size, const char* format, ...) {
    if (!buffer || size == 0 || !format)
        return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf returns the length the full result needs, so n equal to size is already too long:
    // "1234" in 4 bytes gives n = 4 and is rejected.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

int UGStr::stprintf(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
    if (!buffer || size == 0 || !format)
        return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, size, format, args);
    va_end(args);
    // Unlike vsnprintf, vswprintf returns a negative value when the result does not fit, so this
    // one test covers both failures.
    if (n < 0) {
        buffer[0] = 0;
        return -1;
    }
    return n;
}

size_t UGStr::mbstowcs(wchar_t* buffer, size_t size, const char* src, size_t count) {
    if (!buffer || size == 0 || !src)
        return 0;
    size_t bytes = Length(src);
    if (count != kTruncate && count < bytes)
        bytes = count;
    const std::wstring wide = Utf8ToWide(src, bytes);
    size_t n = wide.size();
    if (n >= size) {
        if (count != kTruncate) {
            buffer[0] = 0;
            return 0;
        }
        n = size - 1;
    }
    std::wmemcpy(buffer, wide.data(), n);
    buffer[n] = 0;
    // The terminator counts, so an empty source returns 1 and stays distinct from the error value
    // 0.
    return n + 1;
}

int UGStr::wcstombs(size_t* converted, char* buffer, size_t size, const wchar_t* src,
                    size_t count) {
    if (converted)
        *converted = 0;
    if (!buffer || size == 0)
        return EINVAL;
    if (!src) {
        buffer[0] = 0;
        return EINVAL;
    }
    size_t chars = Length(src);
    if (count != kTruncate && count < chars)
        chars = count;
    std::string narrow = WideToUtf8(src, chars);
    if (narrow.size() >= size) {
        if (count != kTruncate) {
            buffer[0] = 0;
            return ERANGE;
        }
        // Cut at a character boundary.
        size_t cut = size - 1;
        // Bytes of the form 10xxxxxx continue a character, so the cut backs up until the first
        // dropped byte starts one. For "a幗幗" (1 + 3 + 3 bytes), size 5 cuts at 4 and keeps "a幗";
        // size 4 goes from 3 back to 1 and keeps "a". The return value is still 0.
        while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80)
            --cut;
        narrow.resize(cut);
    }
    std::memcpy(buffer, narrow.data(), narrow.size());
    buffer[narrow.size()] = 0;
    if (converted)
        *converted = narrow.size() + 1;
    return 0;
}

std::string UGStr::fcvt(double value, int n, int* decimalPoint, int* sign) {
    int point = 0, negative = 0;
    std::string digits;
    if (n >= 0 && n <= 340) {
        std::vector<char> buffer(static_cast<size_t>(2 * n + 10), 0);
        // For 3.14159 and n = 2 the digits are "314" and the point is 1. The buffer is one zeroed
        // byte longer than the size passed.
        if (fcvt_r(value, n, &point, &negative, buffer.data(), static_cast<size_t>(2 * n + 9)) ==
            0) {
            digits = buffer.data();
        } else {
            // The outputs may have been written before the failure, so they are reset to match the
            // empty digits.
            point = negative = 0;
        }
    }
    if (decimalPoint)
        *decimalPoint = point;
    if (sign)
        *sign = negative;
    return digits;
}
