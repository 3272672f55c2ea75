/*
 * Does exact arithmetic on mixed numbers, a whole part plus numerator over denominator in ints,
 * and converts them to decimals, text and nodes. Add, Sub, Mul and Div compute in 128 bits, then
 * pass through Simplest for the lowest form and ToFengShu for the range check; two whole operands
 * take the shorter WholeValue path. In lowest form the fraction is never negative, so the whole
 * part alone carries the sign. A value may instead hold its parts as texts (m_bText), which
 * GetSimplest returns unchanged and ToXiaoShu, MatchCondition and the comparison answer with
 * false.
 */
#include "foundation/records/FengShu.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/codec/DecimalText.h"
#include "foundation/tree/NodeWrite.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

using Wide = __int128;

void CheckFengShu(const FengShu& value) {
    if (!value.IsValid())
        throw kFengShuZeroDenominator;
}

// An exact mixed number with room for every intermediate of the 32-bit operations.
struct Mixed {
    Wide whole;
    Wide num;
    Wide den;
};

// Whether v lies strictly inside the 64-bit range (so that -v does too).
bool Fits64(Wide v) {
    return v > INT64_MIN && v <= INT64_MAX;
}

// Binary gcd of two non-negative values.
uint64_t Gcd64(uint64_t a, uint64_t b) {
    // Zeros must leave here, because counting the trailing zero bits of 0 is undefined.
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    // The powers of two common to both are set aside and put back at the end. Both numbers are odd
    // when subtracted, so the difference is even and the next shift shrinks it: 12 and 18 become 3
    // and 9, then 3 and 3, and the result is 3 << 1 = 6.
    const int shift = __builtin_ctzll(a | b);
    a >>= __builtin_ctzll(a);
    do {
        b >>= __builtin_ctzll(b);
        if (a > b)
            std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

// Lowest mixed form of whole + num / den: den > 0, 0 <= num < den, coprime, num 0 gives den 1.
// Parts that fit 64 bits are divided in 64 bits; a whole result (num 0) needs no gcd.
Mixed Simplest(Wide whole, Wide num, Wide den) {
    if (den == 0)
        throw kFengShuZeroDenominator;
    if (Fits64(num) && Fits64(den)) {
        auto n = static_cast<int64_t>(num);
        auto d = static_cast<int64_t>(den);
        if (d < 0) {
            n = -n;
            d = -d;
        }
        int64_t q = n / d;
        int64_t r = n % d;
        // C++ division rounds toward zero, so a negative remainder is moved up one step: -7/2
        // gives q -3 and r -1, then -4 and 1, which reads as -4 + 1/2.
        if (r < 0) {
            q -= 1;
            r += d;
        }
        if (r == 0)
            return {whole + q, 0, 1};
        const auto g =
            static_cast<int64_t>(Gcd64(static_cast<uint64_t>(r), static_cast<uint64_t>(d)));
        return {whole + q, r / g, d / g};
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    whole += num / den;
    num %= den;
    if (num < 0) {
        whole -= 1;
        num += den;
    }
    const Wide g = WideGcd(num, den);
    num /= g;
    den /= g;
    if (num == 0)
        den = 1;
    return {whole, num, den};
}

bool FitsInt(Wide v) {
    return v >= INT_MIN && v <= INT_MAX;
}

FengShu ToFengShu(const Mixed& m) {
    if (!FitsInt(m.whole) || !FitsInt(m.num) || !FitsInt(m.den))
        throw kNumberOutOfRange;
    return FengShu(static_cast<int>(m.whole), static_cast<int>(m.num), static_cast<int>(m.den));
}

// An int64_t holds the sum, difference or product of two ints without overflow, so only the result
// needs a check.
FengShu WholeValue(int64_t v) {
    if (v < INT_MIN || v > INT_MAX)
        throw kNumberOutOfRange;
    FengShu out;
    out.m_ZhengShu = static_cast<int>(v);
    return out;
}

// Already in lowest mixed form as far as whole part and sign go: FM > 0 and 0 <= FZ < FM.
bool IsProper(const FengShu& f) {
    return f.m_FengMu > 0 && f.m_FengZi >= 0 && f.m_FengZi < f.m_FengMu;
}

}  // namespace

bool IsIntegerText(const std::wstring& text) {
    size_t i = !text.empty() && text[0] == L'-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    }
    return true;
}

bool ParseIntegerText(const std::wstring& text, int& value) {
    if (!IsIntegerText(text))
        return false;
    const bool negative = text[0] == L'-';
    int64_t v = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        v = v * 10 + (text[i] - L'0');
        // The limit is one above INT_MAX so that -2147483648 can pass; a positive 2147483648 is
        // refused by the range check below. Leaving early also keeps v from overflowing on long
        // texts.
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

FengShu::FengShu(int whole, int numerator, int denominator)
    : m_ZhengShu(whole), m_FengZi(numerator), m_FengMu(denominator) {
    CheckFengShu(*this);
}

FengShu::FengShu(const FengShu& other)
    : m_ZhengShu(other.m_ZhengShu),
      m_FengZi(other.m_FengZi),
      m_FengMu(other.m_FengMu),
      m_bText(other.m_bText),
      m_ZhengShuF(other.m_ZhengShuF),
      m_FengZiF(other.m_FengZiF),
      m_FengMuF(other.m_FengMuF) {
    CheckFengShu(other);
}

FengShu& FengShu::operator=(const FengShu& other) {
    CheckFengShu(other);
    if (this != &other) {
        m_ZhengShu = other.m_ZhengShu;
        m_FengZi = other.m_FengZi;
        m_FengMu = other.m_FengMu;
        m_bText = other.m_bText;
        // Most values carry no texts: empty ones need no copy.
        auto copyText = [](std::wstring& to, const std::wstring& from) {
            if (!to.empty() || !from.empty())
                to = from;
        };
        copyText(m_ZhengShuF, other.m_ZhengShuF);
        copyText(m_FengZiF, other.m_FengZiF);
        copyText(m_FengMuF, other.m_FengMuF);
    }
    return *this;
}

void FengShu::Generate(serialize_utf8* node) const {
    CheckFengShu(*this);
    if (!node)
        return;
    CheckNodeWrite(node->set_attr_int("ZS", m_ZhengShu));
    CheckNodeWrite(node->set_attr_int("FZ", m_FengZi));
    CheckNodeWrite(node->set_attr_int("FM", m_FengMu));
    CheckNodeWrite(node->set_attr_int("BF", m_bText ? 1 : 0));
    CheckNodeWrite(node->set_attr_w("ZSF", m_ZhengShuF));
    CheckNodeWrite(node->set_attr_w("FZF", m_FengZiF));
    CheckNodeWrite(node->set_attr_w("FMF", m_FengMuF));
}

bool FengShu::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // False is returned only for a null node; read values that fail the check make Load throw
    // instead.
    FengShu read;
    read.m_ZhengShu = node->get_attr_int("ZS");
    read.m_FengZi = node->get_attr_int("FZ");
    read.m_FengMu = node->get_attr_int("FM");
    read.m_bText = node->get_attr_int("BF") > 0;
    read.m_ZhengShuF = node->get_attr_w("ZSF");
    read.m_FengZiF = node->get_attr_w("FZF");
    read.m_FengMuF = node->get_attr_w("FMF");
    *this = read;  // checks the invariant before anything changes
    return true;
}

FengShu FengShu::GetSimplest() const {
    if (m_bText)
        return *this;
    CheckFengShu(*this);
    return ToFengShu(Simplest(m_ZhengShu, m_FengZi, m_FengMu));
}

// out is written only on success. At most nine places are accepted, so the digits fit an int. The
// whole part is rounded down: -3.5 gives Z -4, X 5 and B 1. A whole number gives B 0.
bool FengShu::ToXiaoShu(DecimalDigits& out) const {
    if (m_bText)
        return false;
    CheckFengShu(*this);
    const Mixed s = Simplest(m_ZhengShu, m_FengZi, m_FengMu);
    if (!FitsInt(s.whole))
        return false;
    // Long division; a remainder seen before starts the recurring block.
    const int64_t den = static_cast<int64_t>(s.den);
    int64_t r = static_cast<int64_t>(s.num);
    std::vector<std::pair<int64_t, int>> seen;  // remainder -> position
    int digits = 0;
    int recurring = 0;
    int i = 1;
    while (r > 0) {
        if (i > 20)
            return false;
        bool repeated = false;
        for (const auto& entry : seen) {
            if (entry.first == r) {
                // The distance between the two positions is the block length. For 1/6 the
                // remainders are 1, 4, 4: the one at position 3 was first seen at 2, so X is 16, B
                // 2 and CB 1.
                recurring = i - entry.second;
                repeated = true;
                break;
            }
        }
        if (repeated)
            break;
        seen.emplace_back(r, i);
        ++i;
        const int64_t digit = r * 10 / den;
        r = r * 10 % den;
        if (seen.size() < 10)
            digits = digits * 10 + static_cast<int>(digit);
    }
    if (seen.size() >= 10)
        return false;
    out.Z = static_cast<int>(s.whole);
    out.X = digits;
    out.B = static_cast<int>(seen.size());
    out.CB = recurring;
    return true;
}

// Compares the parts as stored, so 1/2 and 2/4 differ unless both are brought to lowest form
// first. A value in text form equals nothing, itself included.
bool FengShu::operator==(const FengShu& other) const {
    if (m_bText || other.m_bText)
        return false;
    CheckFengShu(*this);
    CheckFengShu(other);
    return m_ZhengShu == other.m_ZhengShu && m_FengZi == other.m_FengZi &&
           m_FengMu == other.m_FengMu;
}

// The operations read the parts as stored: the exact result does not depend on whether the
// operands were brought to lowest form first, and 128-bit intermediates cannot overflow.
FengShu FengShu::Add(const FengShu& addend) const {
    CheckFengShu(*this);
    CheckFengShu(addend);
    if (IsWhole() && addend.IsWhole())
        return WholeValue(int64_t{m_ZhengShu} + addend.m_ZhengShu);
    // 1 2/3 + 2 3/4 passes whole 3, numerator 2*4 + 3*3 = 17 and denominator 12, which Simplest
    // turns into 4 5/12.
    const Wide q = m_FengMu, s = addend.m_FengMu;
    return ToFengShu(Simplest(Wide(m_ZhengShu) + addend.m_ZhengShu,
                              Wide(m_FengZi) * s + Wide(addend.m_FengZi) * q, q * s));
}

FengShu FengShu::Sub(const FengShu& subtrahend) const {
    CheckFengShu(*this);
    CheckFengShu(subtrahend);
    if (IsWhole() && subtrahend.IsWhole())
        return WholeValue(int64_t{m_ZhengShu} - subtrahend.m_ZhengShu);
    const Wide q = m_FengMu, s = subtrahend.m_FengMu;
    return ToFengShu(Simplest(Wide(m_ZhengShu) - subtrahend.m_ZhengShu,
                              Wide(m_FengZi) * s - Wide(subtrahend.m_FengZi) * q, q * s));
}

FengShu FengShu::Mul(const FengShu& factor) const {
    CheckFengShu(*this);
    CheckFengShu(factor);
    if (IsWhole() && factor.IsWhole())
        return WholeValue(int64_t{m_ZhengShu} * factor.m_ZhengShu);
    // (a + p/q)(b + r/s) = ab + (a·r·q + p·(r + s·b)) / (q·s)
    const Wide a = m_ZhengShu, p = m_FengZi, q = m_FengMu;
    // 1 1/2 times 2 1/3 passes whole 2 and (2 + 7)/6, giving 3 1/2.
    const Wide b = factor.m_ZhengShu, r = factor.m_FengZi, s = factor.m_FengMu;
    return ToFengShu(Simplest(a * b, r * a * q + p * (r + s * b), q * s));
}

FengShu FengShu::Div(const FengShu& divisor) const {
    CheckFengShu(*this);
    CheckFengShu(divisor);
    // (a·q + p)/q ÷ (b·s + r)/s = (a·q + p)·s / (q·(b·s + r)); a zero divisor gives den 0.
    const Wide a = m_ZhengShu, p = m_FengZi, q = m_FengMu;
    // 1 1/2 divided by 3/4 passes 12/6, giving 2. Simplest throws on the zero denominator.
    const Wide b = divisor.m_ZhengShu, r = divisor.m_FengZi, s = divisor.m_FengMu;
    return ToFengShu(Simplest(0, (a * q + p) * s, q * (b * s + r)));
}

bool FengShu::IsZero() const {
    if (m_bText)
        return m_ZhengShu == 0 && m_FengZi == 0;
    CheckFengShu(*this);
    // A proper fraction cannot cancel the whole part, so the parts decide at once; others can, as
    // in -1 + 2/2.
    if (IsProper(*this))
        return m_ZhengShu == 0 && m_FengZi == 0;
    const FengShu s = GetSimplest();
    return s.m_ZhengShu == 0 && s.m_FengZi == 0;
}

bool FengShu::IsNegative() const {
    // With a fraction of at least 0 and below 1, the value is negative exactly when the whole part
    // is: -1/2 is held as -1 + 1/2.
    if (m_bText || IsProper(*this))
        return m_ZhengShu < 0;
    return GetSimplest().m_ZhengShu < 0;
}

// Bits 1, 2 and 4 accept a numerator below, equal to or above the denominator, and one match is
// enough. Bit 8 also demands a fraction without a common factor and matches nothing on its own.
// The whole part plays no role.
bool FengShu::MatchCondition(int flags) const {
    if (m_bText)
        return false;
    CheckFengShu(*this);
    // The gcd of 0 and 5 is 5, so 0/5 fails here while 0/1 passes.
    if ((flags & 8) && WideGcd(m_FengZi, m_FengMu) > 1)
        return false;
    return ((flags & 1) && m_FengZi < m_FengMu) || ((flags & 2) && m_FengZi == m_FengMu) ||
           ((flags & 4) && m_FengZi > m_FengMu);
}

std::wstring FengShu::GetText() const {
    if (m_bText)
        return m_ZhengShuF + L"&" + m_FengZiF + L"/" + m_FengMuF;
    return DecimalText(m_ZhengShu) + L"&" + DecimalText(m_FengZi) + L"/" + DecimalText(m_FengMu);
}

bool FengShu::Parse(const std::wstring& text) {
    const size_t amp = text.find(L'&');
    if (amp == std::wstring::npos)
        return false;
    const size_t slash = text.find(L'/', amp + 1);
    if (slash == std::wstring::npos)
        return false;
    const std::wstring whole = text.substr(0, amp);
    const std::wstring numerator = text.substr(amp + 1, slash - amp - 1);
    const std::wstring denominator = text.substr(slash + 1);
    FengShu read;
    // The whole part alone selects the form: x&1/2 is kept as three texts, while 3&x/2 is refused.
    if (!IsIntegerText(whole)) {
        read.m_bText = true;
        read.m_ZhengShuF = whole;
        read.m_FengZiF = numerator;
        read.m_FengMuF = denominator;
        *this = read;
        return true;
    }
    if (!ParseIntegerText(whole, read.m_ZhengShu) || !ParseIntegerText(numerator, read.m_FengZi) ||
        !ParseIntegerText(denominator, read.m_FengMu) || read.m_FengMu == 0)
        return false;
    // A value whose lowest mixed form leaves the int range would fail in every later use.
    const Mixed s = Simplest(read.m_ZhengShu, read.m_FengZi, read.m_FengMu);
    // The numerator needs no test, as it lies below the denominator. 2147483647&1/1 is refused
    // because its whole part becomes 2147483648.
    if (!FitsInt(s.whole) || !FitsInt(s.den))
        return false;
    *this = read;
    return true;
}

// Works on magnitudes, so the result is not negative, and it is 0 only when both inputs are 0. The
// division loop serves only values beyond 64 bits.
__int128 WideGcd(__int128 a, __int128 b) {
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    if (a <= UINT64_MAX && b <= UINT64_MAX)
        return Gcd64(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}
