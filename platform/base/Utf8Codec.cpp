/*
 * Converts between UTF-8 bytes and wide strings that hold one code point per element. The
 * overloads taking a pointer and a length do the work in one forward pass; the others find the
 * length and hand over to them. Bad input is replaced inside the result and not reported, so a
 * caller that must know about it has to look for U+FFFD.
 */
#include "platform/base/Utf8Codec.h"

#include <cstdint>
#include <cwchar>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so the substitute goes out as an ordinary three-byte
    // character.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // For example U+20AC: 0x20AC >> 12 is 2, giving E2, and the two lower groups of six bits
        // give 82 and AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string WideToUtf8(const wchar_t* text, size_t length) {
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length && text[i] != 0; ++i) {
        // A negative wchar_t becomes a value above U+10FFFF here, which AppendUtf8 replaces.
        AppendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(text[i])));
    }
    return out;
}

std::string WideToUtf8(const wchar_t* text) {
    return text ? WideToUtf8(text, std::wcslen(text)) : std::string();
}

std::string WideToUtf8(const std::wstring& text) {
    return WideToUtf8(text.data(), text.size());
}

std::wstring Utf8ToWide(const char* text, size_t length) {
    std::wstring out;
    if (!text)
        return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    out.reserve(length);
    size_t i = 0;
    while (i < length && s[i] != 0) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        int extra;
        char32_t c;
        // The smallest value that needs this many bytes. It unmasks overlong forms: C0 80 decodes
        // to 0, below 0x80, and so becomes U+FFFD and not a NUL.
        char32_t min;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            // A continuation byte without a lead, or F8 and above: one replacement for the one
            // byte.
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        // j counts the bytes used, the lead included. The byte that breaks a sequence is not used
        // up but read again as a new start: E2 82 41 gives U+FFFD and then 'A'.
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= length || (s[i + j] & 0xC0) != 0x80)
                break;
            c = (c << 6) | (s[i + j] & 0x3F);
        }
        if (j <= static_cast<size_t>(extra)) {  // truncated sequence
            out.push_back(static_cast<wchar_t>(kReplacement));
            i += j;
            continue;
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kReplacement;
        out.push_back(static_cast<wchar_t>(c));
        i += j;
    }
    return out;
}

std::wstring Utf8ToWide(const char* text) {
    if (!text)
        return std::wstring();
    size_t n = 0;
    while (text[n])
        ++n;
    return Utf8ToWide(text, n);
}

std::wstring Utf8ToWide(const std::string& text) {
    return Utf8ToWide(text.data(), text.size());
}
