#pragma once
// The system's own base64: the bit layout of standard base64 with an alphabet of its own
// (64 digit symbols followed by the pad symbol). No line breaks.
#include <string>

// Writes 4 * ceil(n / 3) symbols and a terminating zero into out; returns the symbol count.
int OwnBase64EncodeBuf(char* out, const unsigned char* in, int n);
std::string OwnBase64Encode(const std::string& bytes);

// Decodes length symbols into out (room for 3 * length / 4 + 1 bytes) followed by a zero
// byte and returns the byte count. 0 when the text is refused: length not a multiple of 4,
// a byte outside the alphabet, or a pad symbol before the last two positions.
int OwnBase64DecodeBuf(unsigned char* out, const char* text, int length);
// Decoded bytes up to the first zero byte; "" for an empty or refused text.
std::string OwnBase64Decode(const std::string& text);
