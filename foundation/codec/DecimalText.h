#pragma once
// Integers as decimal text ("-42"), wide, for the keys and texts the engines build in their
// inner loops. The C library's wide formatting (swprintf, which std::to_wstring calls) takes a
// process-wide lock of its character conversions on every call, so workers that format numbers
// wait for each other; these never touch the locale and take no lock.
#include <charconv>
#include <string>

// Appends the decimal text of `value` to `text`.
inline void AppendDecimal(std::wstring& text, long long value) {
    char digits[24];  // "-9223372036854775808" and room to spare
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// The decimal text of `value`.
inline std::wstring DecimalText(long long value) {
    std::wstring text;
    AppendDecimal(text, value);
    return text;
}
