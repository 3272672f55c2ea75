#pragma once
// The fraction record and the integer texts it reads. Numbers are written "%d"; wide texts are
// stored as UTF-8. Keys a reader does not use are ignored; a missing key reads as 0 or empty.
#include <string>

#include "foundation/records/DecimalDigits.h"

class serialize_utf8;

// Thrown (as a plain int) by FengShu for a denominator of 0 outside text form.
constexpr int kFengShuZeroDenominator = 713059;
// Thrown (as a plain int) where an exact result does not fit the 32-bit fields that hold it
// (fraction arithmetic and lowest mixed forms; the number kinds use it the same way).
constexpr int kNumberOutOfRange = 713056;

// An integer text: an optional leading '-' and at least one digit 0-9, nothing else.
bool IsIntegerText(const std::wstring& text);
// Reads an integer text; false (value untouched) for any other text and for a value that
// does not fit an int.
bool ParseIntegerText(const std::wstring& text, int& value);
// The greatest common divisor of the magnitudes of two 128-bit integers (0 for 0 and 0): the
// room exact fraction and rate arithmetic computes in.
__int128 WideGcd(__int128 a, __int128 b);

// A fraction: whole part, numerator and denominator, or three texts that stand for them.
// Value: ZS + FZ / FM. Lowest mixed form: FM > 0, 0 <= FZ < FM, FZ and FM coprime (FZ 0 gives
// FM 1), so a negative value keeps a non-negative proper part (0&-1/4 is -1&3/4).
// Invariant: the denominator is not 0 unless the text flag is set; copying, loading or writing
// a value that breaks it throws kFengShuZeroDenominator, and so does every operation below
// that computes with such a value. A text form takes no part in arithmetic: operations that
// compute read its numeric fields as they stand.
// Node form: "ZS", "FZ", "FM", "BF" (0 or 1), "ZSF", "FZF", "FMF".
class FengShu {
public:
    FengShu() = default;
    // Not text form; throws kFengShuZeroDenominator for denominator 0.
    FengShu(int whole, int numerator, int denominator);
    FengShu(const FengShu& other);
    FengShu& operator=(const FengShu& other);

    // Writes the pairs into the node (nothing for a null node).
    virtual void Generate(serialize_utf8* node) const;
    // False for a null node. A loaded value that breaks the invariant throws and leaves this
    // value as it was.
    virtual bool Load(serialize_utf8* node);

    bool IsValid() const { return m_FengMu != 0 || m_bText; }

    // The lowest mixed form; a text form comes back unchanged. Throws kFengShuZeroDenominator,
    // or kNumberOutOfRange when the whole part leaves the int range.
    FengShu GetSimplest() const;
    // The value as a decimal of at most nine places, recurring part included (1/6 is Z 0,
    // X 16, B 2, CB 1). False for a text form and for a longer expansion (1/17, 1/1024).
    // Sets all four fields of out on success only. Throws kFengShuZeroDenominator.
    bool ToXiaoShu(DecimalDigits& out) const;
    // Equal as stored (0&2/4 differs from 0&1/2); false when either is a text form. Throws
    // kFengShuZeroDenominator.
    bool operator==(const FengShu& other) const;

    // Exact arithmetic, results in lowest mixed form, computed without overflow (whole values
    // directly, parts that fit 64 bits without 128-bit division). Throw
    // kFengShuZeroDenominator for a zero denominator (dividing by zero included) and
    // kNumberOutOfRange for a result whose parts do not fit an int.
    FengShu Add(const FengShu& addend) const;
    FengShu Sub(const FengShu& subtrahend) const;
    FengShu Mul(const FengShu& factor) const;
    FengShu Div(const FengShu& divisor) const;

    // Whether the lowest mixed form is 0, and whether its whole part is below 0; a text form
    // is judged by its numeric fields as they stand. Throw as GetSimplest does.
    bool IsZero() const;
    bool IsNegative() const;
    // n&0/1, a text form's fields included: sums, differences and products of two such need
    // neither division nor gcd.
    bool IsWhole() const { return m_FengZi == 0 && m_FengMu == 1; }

    // The relation of numerator and denominator as stored, against condition flags: 1 FZ < FM,
    // 2 FZ = FM, 4 FZ > FM allowed; 8 lowest terms required. False for a text form. Throws
    // kFengShuZeroDenominator.
    bool MatchCondition(int flags) const;

    // "%d&%d/%d" (three and a half is 3&1/2); a text form is ZSF&FZF/FMF.
    std::wstring GetText() const;
    // Reads a trimmed text "whole&numerator/denominator". A whole part that is no integer
    // text gives a text form with the three pieces. Otherwise numerator and denominator must
    // be integer texts, the denominator not 0, and the lowest mixed form must fit an int.
    // False (this value untouched) for anything else, "1&2" included.
    bool Parse(const std::wstring& text);

    int m_ZhengShu = 0;        // "ZS"
    int m_FengZi = 0;          // "FZ"
    int m_FengMu = 1;          // "FM"
    bool m_bText = false;      // "BF": the parts are kept as texts
    std::wstring m_ZhengShuF;  // "ZSF"
    std::wstring m_FengZiF;    // "FZF"
    std::wstring m_FengMuF;    // "FMF"
};
