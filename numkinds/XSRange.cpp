/*
 * Draws decimals from a range of integer parts and a range of fraction digits held as one integer,
 * with B places of which CB recur. RandWalk starts both part walks and NextWalk continues them, so
 * Rand comes before Next. The digit width of m_XS has to follow B, since the filter counts its
 * places by it. Load and SetBounds work on a copy and hand it over only once it is valid.
 */
#include "numkinds/XSRange.h"

#include <cstdint>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/NumText.h"

namespace {

int64_t Pow10(int n) {
    int64_t v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

// The fraction-digit range's text with both bounds zero-padded to the places.
std::wstring DigitsText(const ZSRange& digits, int places) {
    // The blank after the comma gives way to the filter mark when the digits have a filter, so a
    // filtered 5 to 25 with 2 places reads "[05,滤25]".
    return L"[" + numtext::PadZeros(std::to_wstring(digits.m_from), places) + L"," +
           (digits.GetFilterText().empty() ? std::wstring(L" ")
                                           : std::wstring(numtext::kFiltered)) +
           numtext::PadZeros(std::to_wstring(digits.m_to), places) + L"]";
}

}  // namespace

XSRange::XSRange() {
    m_XS.SetDigitWidth(B);
}

XSRange::XSRange(int places, int recurring, const ZSRange& intPart, const ZSRange& digits)
    : m_ZS(intPart), m_XS(digits), B(places), CB(recurring) {
    IsValid(true);
    m_XS.SetDigitWidth(B);
}

XSRange::XSRange(const XSRange& other) {
    other.IsValid(true);
    Assign(other);
}

XSRange::XSRange(const XSRange& other, Unchecked) {
    Assign(other);
}

XSRange::XSRange(const XSRange& other, const ZSRange& intBounds, Unchecked) {
    Assign(other);
    // Possibly empty: the bounds are written as they are; the part keeps its filter and any
    // walk of it ends with the change.
    m_ZS.m_from = intBounds.m_from;
    m_ZS.m_to = intBounds.m_to;
}

XSRange& XSRange::operator=(const XSRange& other) {
    other.IsValid(true);
    if (this != &other)
        Assign(other);
    return *this;
}

void XSRange::Assign(const XSRange& other) {
    m_ZS = other.m_ZS;
    m_XS = other.m_XS;
    B = other.B;
    CB = other.CB;
}

bool XSRange::IsValid(bool throwIfInvalid) const {
    // The order matters: B is limited to 9 before Pow10 is asked for a power, which keeps the
    // result within int64_t. B 2 admits digits from -99 to 99, and B 0 admits only 0.
    const bool valid = m_ZS.IsValid() && m_XS.IsValid() && CB >= 0 && CB <= B && B <= 9 &&
                       m_XS.m_to < Pow10(B) && m_XS.m_from > -Pow10(B);
    if (!valid && throwIfInvalid)
        throw kXSRangeInvalid;
    return valid;
}

void XSRange::Save(serialize_utf8* node) const {
    if (!node)
        return;
    IsValid(true);
    m_ZS.Save(node->add_child("ZS"));
    m_XS.Save(node->add_child("XS"));
    node->set_attr_int("B", B);
    node->set_attr_int("CB", CB);
}

bool XSRange::Load(serialize_utf8* node) {
    if (!node)
        return false;
    XSRange read(*this, Unchecked{});
    read.CB = node->get_attr_int("CB");
    read.B = node->get_attr_int("B");
    if (serialize_utf8* zs = node->find_child("ZS"))
        read.m_ZS.Load(zs);
    if (serialize_utf8* xs = node->find_child("XS"))
        read.m_XS.Load(xs);
    read.IsValid(true);
    Assign(read);
    // The stored B may differ from the one the width was set for, so the width is set again after
    // the hand-over.
    m_XS.SetDigitWidth(B);
    return true;
}

std::wstring XSRange::GetText() const {
    if (!IsValid(false))
        return numtext::kInvalidRange;
    std::wstring text = m_ZS.GetText() + L"." + DigitsText(m_XS, B);
    if (CB != 0)
        text += L":" + std::to_wstring(CB);
    return text;
}

ZSRange XSRange::GetIntRange() const {
    IsValid(true);
    return ZSRange(m_ZS.m_from, m_ZS.m_to + 1);
}

bool XSRange::operator==(const XSRange& other) const {
    IsValid(true);
    other.IsValid(true);
    return m_ZS.m_from == other.m_ZS.m_from && m_ZS.m_to == other.m_ZS.m_to &&
           m_XS.m_from == other.m_XS.m_from && m_XS.m_to == other.m_XS.m_to && B == other.B &&
           CB == other.CB;
}

void XSRange::SetBounds(const XSRange& other) {
    XSRange read(*this, Unchecked{});
    read.m_ZS.SetBounds(other.m_ZS);
    read.m_XS.SetBounds(other.m_XS);
    read.IsValid(true);
    Assign(read);
}

bool XSRange::Contains(XiaoShu& d) const {
    if (d.BF || !m_ZS.Contains(d.Z) || d.CB != CB)
        return false;
    if (CB > 0) {
        // Recurring decimals are not widened: a zero appended to 0.333... would fall among the
        // recurring digits and change the value.
        if (d.B != B)
            return false;
    } else {
        if (d.B < 0 || d.B > B)
            return false;
        // Computed in 64 bits so that a result too large for X shows: 30 widened by 8 places is
        // 3000000000 and is refused. In a 2-place range 0.5 has X 5, which becomes 50. The new X
        // and B stay in d even if the range test below fails.
        const int64_t widened = int64_t{d.X} * Pow10(B - d.B);
        if (widened < INT32_MIN || widened > INT32_MAX)
            return false;
        d.X = static_cast<int>(widened);
        d.B = B;
    }
    return m_XS.m_from <= d.X && d.X <= m_XS.m_to && m_XS.PassFilter(d.X, B);
}

// Writes straight into d, unlike a walk on a working copy, so d is only meaningful when the result
// is true. The integer part is drawn once and kept while the digits step past values that are not
// canonical.
template <bool kAsks>
bool XSRange::RandWalk(XiaoShu& d, ZSRange::StopCountdown* countdown) {
    IsValid(true);
    d.BF = false;
    d.B = B;
    d.CB = CB;
    // B is a public field and may have changed since the width was last set.
    m_XS.SetDigitWidth(B);
    if (!m_ZS.RandWith<kAsks>(d.Z, countdown) || !m_XS.RandWith<kAsks>(d.X, countdown))
        return false;
    while (!d.IsCanonical()) {
        if ((kAsks && countdown->Over()) || !m_XS.NextWith<kAsks>(d.X, countdown))
            return false;
    }
    return true;
}

template <bool kAsks>
bool XSRange::NextWalk(XiaoShu& d, ZSRange::StopCountdown* countdown) {
    IsValid(true);
    d.BF = false;
    d.B = B;
    d.CB = CB;
    if (m_ZS.NextWith<kAsks>(d.Z, countdown))
        return true;
    // A stopped walk also returns false from NextWith, so it must be told apart from a finished
    // one before the integer part is started over.
    if ((kAsks && countdown->Stopped()) || !m_ZS.RandWith<kAsks>(d.Z, countdown))
        return false;
    // The stop is asked only after a rejected value, so a canonical decimal already found is still
    // given.
    do {
        if (!m_XS.NextWith<kAsks>(d.X, countdown))
            return false;
        if (d.IsCanonical())
            return true;
    } while (!(kAsks && countdown->Over()));
    return false;
}

bool XSRange::Rand(XiaoShu& d) {
    return RandWalk<false>(d, nullptr);
}

bool XSRange::Next(XiaoShu& d) {
    return NextWalk<false>(d, nullptr);
}

bool XSRange::Rand(XiaoShu& d, ZSRange::StopCountdown& countdown) {
    // A countdown with nothing to ask takes the plain walk, which never touches the countdown
    // pointer.
    return countdown.Asks() ? RandWalk<true>(d, &countdown) : Rand(d);
}

bool XSRange::Next(XiaoShu& d, ZSRange::StopCountdown& countdown) {
    return countdown.Asks() ? NextWalk<true>(d, &countdown) : Next(d);
}

XSRange XSRange::NarrowToIntRange(const ZSRange& r) const {
    IsValid(true);
    if (!r.IsValid())
        throw kZSRangeInvalid;
    // Decides whether a decimal can equal its integer part. For r [0, 3] an integer part of 3 is
    // fine with digits 0, but 3.05 would pass the upper bound, so without a possible 0 the integer
    // part ends at 2.
    const bool zeroDigits = m_XS.m_from <= 0 && 0 <= m_XS.m_to && m_XS.PassFilter(0, B);
    return XSRange(*this, ZSRange::Intersect(m_ZS, zeroDigits ? r : ZSRange(r.m_from, r.m_to - 1)),
                   Unchecked{});
}
