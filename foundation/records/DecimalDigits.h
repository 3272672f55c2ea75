#pragma once
// The numeric part of a decimal: Z + X / 10^B, where the last CB of the B places repeat
// without end (CB 0: terminating). FengShu::ToXiaoShu fills it; the decimal number kind is
// built on it.
struct DecimalDigits {
    int Z = 0;   // integer part
    int X = 0;   // the B places read as one integer
    int B = 1;   // number of places
    int CB = 0;  // number of recurring places at the end
};
