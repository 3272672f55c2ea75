#pragma once
// YLS: one rational operand or constant of an exercise: an integer, a decimal (XiaoShu), a
// fraction (FengShu) or a free text, with the kind WO saying which part is in force. Only
// that part is saved, shown and compared.
//
// Checks: the decimal part passes its digit check (713057) and the fraction part has a
// denominator other than 0 unless in text form (713059). They run in Load, Save, the
// arithmetic, operator== and operator<.
//
// Throws: kXiaoShuDigits (713057) and kFengShuZeroDenominator (713059) from the checks, the
// constructor from a FengShu, copy, SetXiaoShu and the conversions; 713059 also from Div by
// zero; kNumberOutOfRange (713056) from arithmetic and ApplyYouHua ("FM1") whose result does
// not fit an int. Load changes nothing when it throws.
//
// Node form: "WO" ("%d"), then by kind "ZS" ("%d"), the child "XS", the child "FS", or "O"
// (wide text as UTF-8).
#include <string>

#include "foundation/records/FengShu.h"
#include "numkinds/XiaoShu.h"

class YouHuaSt;
class serialize_utf8;

class YLS {
public:
    // Kind codes; every other value is a free text (4 is the one written).
    enum Kind { kInteger = 1, kDecimal = 2, kFraction = 3, kText = 4 };

    YLS() = default;  // the integer 0
    YLS(int n);       // NOLINT: an integer converts to a value of integer kind
    explicit YLS(const FengShu& f);
    YLS(const YLS& other);
    YLS& operator=(const YLS& other);

    // False for a null node. Reads "WO"; then "ZS", the child "XS" or "FS" (a missing child
    // keeps the part as it was) or "O"; then the checks.
    bool Load(serialize_utf8* node);
    void Save(serialize_utf8* node) const;

    // By kind: "%d", the decimal's text, the fraction's text, or O.
    std::wstring GetText() const;
    // Reads the text trimmed at both ends: with '.' a decimal (XiaoShu::Parse), else with '&'
    // a fraction (FengShu::Parse), else an integer text ("-3" included) an integer, else a
    // free text (kind 4). False, and nothing changes, for a '.' or '&' form that does not
    // parse and for an integer text that does not fit an int.
    bool Parse(const std::wstring& text);
    // Whether the text parses as an integer, decimal or fraction (a constant of a formula).
    static bool IsNumberText(const std::wstring& text);

    // Makes the value the decimal (kind 2).
    void SetXiaoShu(const XiaoShu& d);
    // The value as a fraction: n&0/1, the decimal's equal fraction, or the fraction part.
    FengShu ToFengShu() const;
    // A fraction becomes its decimal (kind 2) when it has one of at most nine places (true);
    // otherwise it stays (false). Other kinds: true, unchanged.
    bool FractionToDecimal();

    // Exact arithmetic through fractions; results of fraction kind in lowest mixed form.
    static YLS Add(const YLS& a, const YLS& b);
    static YLS Sub(const YLS& minuend, const YLS& subtrahend);
    static YLS Mul(const YLS& a, const YLS& b);
    static YLS Div(const YLS& dividend, const YLS& divisor);

    // Values of different kinds are never equal (the integer 1 and 1&0/1 differ); integers by
    // value, decimals by value (0.5 equals 0.50), fractions as stored, kind 4 by text.
    bool operator==(const YLS& other) const;
    // By value, through lowest mixed forms.
    bool operator<(const YLS& other) const;
    bool IsOne() const;
    bool IsZero() const;
    bool IsNegative() const;

    // The difficulty weight: the IntWeight of an integer; of a decimal the weights of X and Z
    // plus CB and B; of a fraction the weights of its three parts; 0 for a text.
    int GetWeight() const;

    // How a result value is shown, by the switches "X3F", "F3X", "X2F", "F2X" (decimal and
    // fraction conversions, the last two at random), "E0" (trailing zero places dropped, an
    // integral decimal becomes an integer), "FM1" (n&a/1 becomes the integer n + a) and "FZ0"
    // (n&0/b becomes n). Text forms stay as they are.
    void ApplyYouHua(const YouHuaSt& youHua);

    int ZS = 0;         // "ZS": value of kind 1
    XiaoShu XS;         // "XS": value of kind 2
    FengShu FS;         // "FS": value of kind 3
    std::wstring O;     // "O": value of a free text
    int WO = kInteger;  // "WO": kind

private:
    void Check() const;
};
