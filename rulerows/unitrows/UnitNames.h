#pragma once
// Unit and series names are written into problem texts and parsed back by the unit conversion
// rule: a series name ends at the first "#", units are separated by "|", the sides by the
// first "＝", and terms by "＋" or "－". A name holding one of these would be cut apart.
#include <string>

// The first character of the name that a name must not hold, or 0 when there is none.
inline wchar_t ForbiddenNameChar(const std::wstring& name) {
    const auto at = name.find_first_of(L"#|\uFF1D\uFF0B\uFF0D");  // # | ＝ ＋ －
    return at == std::wstring::npos ? 0 : name[at];
}
