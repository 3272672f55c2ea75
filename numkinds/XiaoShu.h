#pragma once
// XiaoShu: one decimal as the exercises show it: Z + X / 10^B, the last CB of the B places
// recurring without end (0.1666... is Z 0, X 16, B 2, CB 1), or in text form two texts that
// stand for the integer part and the places and take no part in arithmetic.
//
// Digit check (CheckDigits): unless text form, 0 <= CB <= B <= 9 and |X| < 10^B. It runs at
// construction, copy, assignment, after Load, before Save, GetText and ToFengShu, and throws
// kXiaoShuDigits (713057). ToFengShu checks the numbers in text form too (they are its value).
// ToFengShu also passes on 713056 of the lowest mixed form.
//
// FengShu::ToXiaoShu fills the numeric fields (the DecimalDigits part) and leaves the text
// flag alone: convert into a fresh value.
//
// Node form: "Z", "X", "B", "CB", "BF" (0 or 1), "ZF", "XF".
#include <string>

#include "foundation/records/DecimalDigits.h"
#include "foundation/records/FengShu.h"
#include "numkinds/NumErrors.h"

class serialize_utf8;

class XiaoShu : public DecimalDigits {
public:
    XiaoShu() = default;
    // Z = integerPart; the digits (one to nine of 0-9) give X and B; not recurring. Throws
    // 713057 for any other digit text.
    XiaoShu(int integerPart, const std::wstring& digits);
    XiaoShu(const XiaoShu& other);
    XiaoShu& operator=(const XiaoShu& other);
    virtual ~XiaoShu() = default;

    // Writes the pairs (nothing for a null node); 713057 first when the digits do not fit.
    virtual void Save(serialize_utf8* node) const;
    // False for a null node. A value that fails the digit check throws 713057 and leaves this
    // value as it was.
    virtual bool Load(serialize_utf8* node);

    bool DigitsFit() const;
    // The numeric fields alone: 0 <= CB <= B <= 9 and |X| < 10^B.
    static bool PlacesFit(const DecimalDigits& d);
    void CheckDigits() const;

    // "3.05"; recurring "0.16:1"; text form ZF + "." + XF.
    std::wstring GetText() const;
    // Reads a trimmed text. Without '.' false. A part before the first '.' that is no integer
    // text gives a text form (ZF, XF the two parts). Otherwise the places are one to nine
    // digits, optionally followed by ':' and the recurring count, which must not exceed them;
    // the integer part must fit an int. False (this value untouched) for anything else
    // ("1.x", "1.-5", "0.5:3", ten places).
    bool Parse(const std::wstring& text);

    // The equal fraction in lowest mixed form (0.1666... is 1/6).
    FengShu ToFengShu() const;
    // Equal values (0.5 equals 0.50).
    bool operator==(const XiaoShu& other) const;
    // False for a recurring form that a shorter form shows: the digit before the recurring
    // block equals its last digit (0.1(21) is 0.(12)), a single recurring 0 or 9, or a block
    // that repeats a shorter block (33, 1212). True for text forms and terminating decimals;
    // 713057 for a recurring value whose digits do not fit.
    bool IsCanonical() const;

    bool BF = false;  // text form
    std::wstring ZF;  // integer part text of the text form
    std::wstring XF;  // places text of the text form
};
