/*
 * Keeps a decimal's places as the integer X with a place count B, and stores, parses, shows and
 * converts it. Load and Parse fill a local value and hand it over through operator=, which checks
 * before it copies, so a failure leaves the object unchanged. PlacesFit carries the numeric
 * limits, and the powers of ten taken elsewhere rely on it having passed. Comparison goes through
 * ToFengShu, so values with different digits can be equal.
 */
#include "numkinds/XiaoShu.h"

#include <cstdint>

#include "foundation/codec/DecimalText.h"
#include "foundation/tree/serialize_utf8.h"
#include "numkinds/NumText.h"

namespace {

// Nine digits reach at most 999999999, so X and 10^9 both fit an int; 10^10 would not.
constexpr int kMaxPlaces = 9;

int Pow10(int n) {
    int v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

bool AllDigits(const std::wstring& text) {
    if (text.empty())
        return false;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

// One to nine digits as X and B.
bool ReadPlaces(const std::wstring& text, int& x, int& b) {
    // The digit test comes first because stoi would accept a sign or leading blanks. "05" gives X
    // 5 and B 2.
    if (!AllDigits(text) || text.size() > kMaxPlaces)
        return false;
    x = std::stoi(text);
    b = static_cast<int>(text.size());
    return true;
}

}  // namespace

XiaoShu::XiaoShu(int integerPart, const std::wstring& digits) {
    Z = integerPart;
    if (!ReadPlaces(digits, X, B))
        throw kXiaoShuDigits;
}

XiaoShu::XiaoShu(const XiaoShu& other)
    : DecimalDigits(other), BF(other.BF), ZF(other.ZF), XF(other.XF) {
    CheckDigits();
}

XiaoShu& XiaoShu::operator=(const XiaoShu& other) {
    other.CheckDigits();
    if (this != &other) {
        DecimalDigits::operator=(other);
        BF = other.BF;
        ZF = other.ZF;
        XF = other.XF;
    }
    return *this;
}

bool XiaoShu::DigitsFit() const {
    return BF || PlacesFit(*this);
}

bool XiaoShu::PlacesFit(const DecimalDigits& d) {
    const int CB = d.CB, B = d.B, X = d.X;
    // Must come before Pow10(B), whose int would overflow for B above 9.
    if (CB < 0 || CB > B || B > kMaxPlaces)
        return false;
    // Widened before the sign flips, because -INT_MIN does not fit an int.
    const int64_t x = X < 0 ? -int64_t{X} : int64_t{X};
    return x < Pow10(B);
}

void XiaoShu::CheckDigits() const {
    if (!DigitsFit())
        throw kXiaoShuDigits;
}

void XiaoShu::Save(serialize_utf8* node) const {
    if (!node)
        return;
    CheckDigits();
    node->set_attr_int("Z", Z);
    node->set_attr_int("X", X);
    node->set_attr_int("B", B);
    node->set_attr_int("CB", CB);
    node->set_attr_int("BF", BF ? 1 : 0);
    node->set_attr_w("ZF", ZF);
    node->set_attr_w("XF", XF);
}

bool XiaoShu::Load(serialize_utf8* node) {
    if (!node)
        return false;
    XiaoShu read;
    read.Z = node->get_attr_int("Z");
    read.X = node->get_attr_int("X");
    read.B = node->get_attr_int("B");
    read.CB = node->get_attr_int("CB");
    read.BF = node->get_attr_int("BF") > 0;
    read.ZF = node->get_attr_w("ZF");
    read.XF = node->get_attr_w("XF");
    *this = read;  // the digit check runs before anything changes
    return true;
}

std::wstring XiaoShu::GetText() const {
    if (BF)
        return ZF + L"." + XF;
    CheckDigits();
    std::wstring text = DecimalText(Z) + L"." + numtext::PadZeros(DecimalText(X), B);
    if (CB != 0)
        text += L":" + DecimalText(CB);
    return text;
}

bool XiaoShu::Parse(const std::wstring& text) {
    const size_t dot = text.find(L'.');
    if (dot == std::wstring::npos)
        return false;
    const std::wstring left = text.substr(0, dot);
    const std::wstring right = text.substr(dot + 1);
    XiaoShu read;
    if (!IsIntegerText(left)) {
        read.BF = true;
        read.ZF = left;
        read.XF = right;
        *this = read;
        return true;
    }
    if (!ParseIntegerText(left, read.Z))
        return false;
    const size_t colon = right.find(L':');
    if (colon == std::wstring::npos) {
        if (!ReadPlaces(right, read.X, read.B))
            return false;
        read.CB = 0;
    } else {
        const std::wstring count = right.substr(colon + 1);
        if (!ReadPlaces(right.substr(0, colon), read.X, read.B) || !AllDigits(count) ||
            count.size() > 2)
            return false;
        read.CB = std::stoi(count);
    }
    // Tested here so that a count above B returns false; the assignment below would throw instead.
    if (!read.DigitsFit())
        return false;
    *this = read;
    return true;
}

FengShu XiaoShu::ToFengShu() const {
    // The numbers are checked even in text form: a text stored beside numbers out of reach
    // (10 places) has no value.
    if (!PlacesFit(*this))
        throw kXiaoShuDigits;
    FengShu f;
    // In the recurring case X / 10^CB cuts off the recurring block. 0.(12) has X 12, B 2, CB 2 and
    // gives (12 - 0) / (100 - 1) = 12/99, reduced to 4/33.
    if (CB == 0) {
        f = FengShu(Z, X, Pow10(B));
    } else {
        // 0.1666... = (16 - 1) / (100 - 10)
        f = FengShu(Z, X - X / Pow10(CB), Pow10(B) - Pow10(B - CB));
    }
    return f.GetSimplest();
}

bool XiaoShu::operator==(const XiaoShu& other) const {
    // Reduction makes the parts comparable: 0.(3) gives 3/9 and 0.(33) gives 33/99, both 0&1/3.
    const FengShu a = ToFengShu();
    const FengShu b = other.ToFengShu();
    return a.m_ZhengShu == b.m_ZhengShu && a.m_FengZi == b.m_FengZi && a.m_FengMu == b.m_FengMu;
}

bool XiaoShu::IsCanonical() const {
    if (BF || CB == 0)
        return true;
    CheckDigits();
    const int64_t x = X < 0 ? -int64_t{X} : int64_t{X};
    const int64_t last = x % 10;
    // For 0.1(21), X 121 ends in 1 and so does 121 / 100. CB < B is needed because 0.(10) has no
    // digit ahead of its block, yet 10 / 100 is 0 and would match its last digit.
    if (CB < B && last == (x / Pow10(CB)) % 10)
        return false;
    if (CB == 1 && (last == 0 || last == 9))
        return false;
    // Padding restores zeros the remainder loses: the block of 0.(01) is the number 1 but must be
    // "01" for the index loop below.
    const std::wstring block = numtext::PadZeros(std::to_wstring(x % Pow10(CB)), CB);
    for (int len = 1; len < CB; ++len) {
        // Only a length that divides CB can fill the block evenly.
        if (CB % len != 0)
            continue;
        bool repeats = true;
        for (int i = len; i < CB && repeats; ++i)
            repeats = block[i] == block[i - len];
        if (repeats)
            return false;
    }
    return true;
}
