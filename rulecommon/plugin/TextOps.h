#pragma once
// Text operations of the rules' problem texts.
#include <string>
#include <vector>

// Encloses an expression in the next larger kind of bracket than the largest it holds:
// "〖" + text + "〗" when it holds "{", "{...}" when it holds "[", "[...]" when it holds "(",
// else "(...)".
std::wstring WrapInBrackets(const std::wstring& text);
// The pieces before each separator, in order (empty pieces included), then the rest after
// the last separator when it is not empty. An empty separator gives the text as one piece
// (none for an empty text).
std::vector<std::wstring> SplitString(const std::wstring& text, const std::wstring& separator);
