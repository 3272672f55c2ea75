#pragma once
// Text and node helpers shared by the number kinds' sources (not part of their interface).
#include <cstdint>
#include <string>

class serialize_utf8;

namespace numtext {

// "[范围无效]": the text of an invalid range.
extern const wchar_t kInvalidRange[];
// "滤": marks a range with a digit filter.
extern const wchar_t kFiltered[];

// The text without blanks (spaces, tabs, line ends) at either end.
std::wstring Trim(const std::wstring& text);
// Left-pads with '0' to at least width characters.
std::wstring PadZeros(std::wstring text, int width);
// Reads the attribute as a decimal integer the way atoi does (leading blanks, optional sign,
// digits, anything after ignored; missing or empty is 0). False when the value does not fit
// an int.
bool ReadInt32(const serialize_utf8& node, const char* key, int64_t& out);
// Shows a notice to the user: a synchronous bus message (notice text) through the host.
void SendNotice(const std::wstring& text);

}  // namespace numtext
