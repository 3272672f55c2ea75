/*
 * Converts text between code pages by way of UTF-8 and wide text. The free functions in `tivolk`
 * do the work on a pointer and a length; the `TivolkProxy` methods below turn their arguments into
 * that form, drop calls without an output string and pass the rest on. Code pages 0 and 65001 go
 * straight through the UTF-8 codec, while other pages take an extra step through iconv, which here
 * converts just between such a page and UTF-8. No state is kept between calls: each iconv
 * descriptor is opened and closed within one conversion.
 */
#include "services/tivolk/TextConv.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/base/Utf8Codec.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {
namespace {

bool IsUtf8(int codePage) {
    return codePage == kCodePageAcp || codePage == kCodePageUtf8;
}

// Converts bytes between two iconv encodings; empty when iconv cannot convert all of them.
std::string Iconv(const std::string& from, const std::string& to, const char* text, size_t length) {
    // Empty text returns before iconv is asked, so an unknown code page goes unnoticed here; the
    // result is empty either way.
    if (length == 0)
        return {};
    // iconv_open takes the target encoding first and the source second, the reverse of this
    // function's parameters.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // A first guess that the loop enlarges when needed: 10 input bytes start with 36 bytes of
    // output. The fixed 16 gives very short texts some room as well.
    std::string out(length * 2 + 16, '\0');
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    size_t used = 0;
    bool ok = true;
    // Two phases share this loop: converting the input, then flushing. `in` and `inLeft` live
    // outside it because iconv advances them, so a round after E2BIG goes on where the last one
    // stopped.
    for (bool flushing = false;;) {
        // Worked out anew in each round, since the resize below may move the buffer.
        char* dst = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &outLeft)
                             : iconv(cd, &in, &inLeft, &dst, &outLeft);
        // Taken before the result is checked, because iconv may have written output before it
        // reports E2BIG; those bytes must be kept.
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;  // write the shift sequence of a stateful target
            continue;
        }
        if (errno != E2BIG) {
            ok = false;  // EILSEQ: no mapping or invalid input; EINVAL: cut sequence
            break;
        }
        // Doubling keeps the bytes already written, so 36 becomes 72 and the next round appends at
        // `used`. The flush can land here too.
        out.resize(out.size() * 2);
    }
    iconv_close(cd);
    if (!ok)
        return {};
    out.resize(used);
    return out;
}

// A converted text ends at its first NUL.
std::string CutAtNul(std::string text) {
    // The callers already cut their input at its NUL, so this catches one that the conversion
    // itself put into the output.
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

}  // namespace

int AnsiCodePage() {
    return kCodePageUtf8;
}

// The number is not checked: 936 gives "CP936", and a page iconv does not know fails later in
// iconv_open, which makes the conversion empty.
std::string IconvName(int codePage) {
    if (IsUtf8(codePage))
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

std::wstring CodePageToWide(int codePage, const char* text, size_t length) {
    if (text == nullptr)
        return {};
    // strnlen stops at `length`, so the text needs no terminator as long as that many bytes can be
    // read.
    length = strnlen(text, length);
    if (IsUtf8(codePage))
        return ::Utf8ToWide(text, length);
    return ::Utf8ToWide(CutAtNul(Iconv(IconvName(codePage), "UTF-8", text, length)));
}

// Going through UTF-8 first means iconv is not exposed to the size or byte order of wchar_t.
std::string WideToCodePage(int codePage, const wchar_t* text, size_t length) {
    if (text == nullptr)
        return {};
    std::string utf8 = ::WideToUtf8(text, wcsnlen(text, length));
    if (IsUtf8(codePage))
        return utf8;
    return CutAtNul(Iconv("UTF-8", IconvName(codePage), utf8.data(), utf8.size()));
}

std::string ConvertCodePage(int from, int to, const char* text, size_t length) {
    std::wstring wide = CodePageToWide(from, text, length);
    return WideToCodePage(to, wide.c_str(), wide.size());
}

std::string ToAnsiPath(const wchar_t* path) {
    return path == nullptr ? std::string() : WideToCodePage(AnsiCodePage(), path, wcslen(path));
}

std::string ToAnsiPath(const std::wstring& path) {
    return WideToCodePage(AnsiCodePage(), path.c_str(), path.size());
}

std::wstring FromAnsiPath(const std::string& path) {
    return CodePageToWide(AnsiCodePage(), path.c_str(), path.size());
}

}  // namespace tivolk

namespace {

// A length argument: -1 reads up to the NUL; any other negative length converts nothing.
size_t ByteLength(const char* text, int length) {
    // Null is tested first, so that -1 cannot lead to strlen on a null pointer.
    if (text == nullptr || length < -1)
        return 0;
    return length == -1 ? std::strlen(text) : static_cast<size_t>(length);
}

size_t WideLength(const wchar_t* text, int length) {
    if (text == nullptr || length < -1)
        return 0;
    return length == -1 ? std::wcslen(text) : static_cast<size_t>(length);
}

size_t WholeWide(const wchar_t* text) {
    return text == nullptr ? 0 : std::wcslen(text);
}
size_t WholeBytes(const char* text) {
    return text == nullptr ? 0 : std::strlen(text);
}

}  // namespace

void TivolkProxy::ConvertCodePage(int from, int to, const char* text, int length,
                                  std::string* out) {
    if (out == nullptr)
        return;
    // The numbers are compared as given, so 0 and 65001 count as different and take the converting
    // route. In this branch `text` must end with a NUL even when a length is passed.
    if (from == to) {
        // Equal code pages: the text up to its NUL, whatever the length says.
        out->assign(text == nullptr ? "" : text);
        return;
    }
    *out = tivolk::ConvertCodePage(from, to, text, ByteLength(text, length));
}

// The result is complete before it is assigned, so `text` may point into `*out`.
void TivolkProxy::AnsiToUtf8(const char* text, std::string* out) {
    if (out != nullptr)
        *out = tivolk::ConvertCodePage(tivolk::kCodePageAcp, tivolk::kCodePageUtf8, text,
                                       WholeBytes(text));
}

void TivolkProxy::Utf8ToAnsi(const char* text, std::string* out) {
    if (out != nullptr)
        *out = tivolk::ConvertCodePage(tivolk::kCodePageUtf8, tivolk::kCodePageAcp, text,
                                       WholeBytes(text));
}

std::wstring TivolkProxy::AnsiToWide(const char* text) {
    return tivolk::CodePageToWide(tivolk::AnsiCodePage(), text, WholeBytes(text));
}

void TivolkProxy::AnsiToWideOut(const char* text, std::wstring* out) {
    if (out != nullptr)
        *out = AnsiToWide(text);
}

void TivolkProxy::CodePageToWide(int codePage, const char* text, std::wstring* out) {
    if (out != nullptr)
        *out = tivolk::CodePageToWide(codePage, text, WholeBytes(text));
}

void TivolkProxy::WideToCodePage(int codePage, const wchar_t* text, std::string* out) {
    if (out != nullptr)
        *out = tivolk::WideToCodePage(codePage, text, WholeWide(text));
}

std::string TivolkProxy::WideToAnsi(const wchar_t* text) {
    return tivolk::WideToCodePage(tivolk::AnsiCodePage(), text, WholeWide(text));
}

void TivolkProxy::WideToAnsiOut(const wchar_t* text, std::string* out) {
    if (out != nullptr)
        *out = WideToAnsi(text);
}

std::string TivolkProxy::WideToUtf8(const wchar_t* text) {
    return tivolk::WideToCodePage(tivolk::kCodePageUtf8, text, WholeWide(text));
}

void TivolkProxy::WideToUtf8N(const wchar_t* text, std::string* out) {
    if (out != nullptr)
        *out = WideToUtf8(text);
}

void TivolkProxy::WideToUtf8NOut(const wchar_t* text, int length, std::string* out) {
    if (out != nullptr)
        *out = tivolk::WideToCodePage(tivolk::kCodePageUtf8, text, WideLength(text, length));
}

std::wstring TivolkProxy::Utf8ToWide(const char* text) {
    return tivolk::CodePageToWide(tivolk::kCodePageUtf8, text, WholeBytes(text));
}

void TivolkProxy::Utf8ToWideN(const char* text, std::wstring* out) {
    if (out != nullptr)
        *out = Utf8ToWide(text);
}

void TivolkProxy::Utf8ToWideNOut(const char* text, int length, std::wstring* out) {
    if (out != nullptr)
        *out = tivolk::CodePageToWide(tivolk::kCodePageUtf8, text, ByteLength(text, length));
}

// The ANSI code page is fixed at UTF-8; the process locale is left as the program set it
// (numbers must keep their decimal point).
int TivolkProxy::GetAnsiCodePage() {
    return tivolk::AnsiCodePage();
}
