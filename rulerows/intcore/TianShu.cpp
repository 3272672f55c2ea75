/*
 * Makes long-division puzzles by hiding digits of a worked division for as long as a single
 * solution remains. The numbers of the layout lie in one vector that the picker and the solver
 * share: dividend, divisor, quotient, remainder, then the working rows from the units upwards.
 * HideDigits lets the picker hide a random digit, has CountFillings look for a second solution,
 * and keeps or reveals the digit by the result. The solver runs through the divisors and
 * remainders with odometers and builds the quotient digit by digit, comparing each row on the way.
 * Text finally writes the layout, with blanks or solved.
 */
#include "rulerows/intcore/TianShu.h"

#include <algorithm>

#include "foundation/codec/DecimalText.h"
#include "platform/runtime/crt_rand.h"

namespace {

// Indexed by decimal place; 10^18 is the last power of ten that fits in int64_t, so a place must
// lie in 0 to 18.
constexpr int64_t kPow10[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000LL,
                              100000000000LL,
                              1000000000000LL,
                              10000000000000LL,
                              100000000000000LL,
                              1000000000000000LL,
                              10000000000000000LL,
                              100000000000000000LL,
                              1000000000000000000LL};

// For v >= 0, with 0 counting as one digit. A negative v would give 1, so Fits handles negatives
// apart.
int DigitCount(int64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Place 0 is the units: DigitAt(305, 2) is 3, and a place beyond the number gives 0.
int DigitAt(int64_t v, int place) {
    return static_cast<int>((v / kPow10[place]) % 10);
}

// A quotient's trailing zeros.
int TrailingZeros(int64_t q) {
    int n = 0;
    // Without the test for 0 the loop would not end, as 0 stays divisible by 10.
    while (q != 0 && q % 10 == 0) {
        q /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// ---- TianShuNum

TianShuNum::TianShuNum(int value, int shift)
    : m_value(value), m_known(value), m_trial(value), m_text(DecimalText(value)), m_shift(shift) {}

bool TianShuNum::IsDigitAt(int i) const {
    return i >= 0 && i < static_cast<int>(m_text.size()) && m_text[i] >= L'0' && m_text[i] <= L'9';
}

// The index i counts from the left of the text and the place n from the right. Hiding the 3 of 305
// (i = 0, n = 2) sets mask bit 2 and leaves m_known at 5. Text, mask and m_known must change
// together, since Fits and ResetBlanks rely on m_known having 0 in each hidden place.
void TianShuNum::HideDigit(int i) {
    if (!IsDigitAt(i))
        return;
    const int n = static_cast<int>(m_text.size()) - i - 1;
    const int digit = m_text[i] - L'0';
    m_mask |= 1u << n;
    // For a negative value the digit counts as negative: hiding the 2 of -12 gives -12 + 2 = -10.
    m_known -= (m_value < 0 ? -digit : digit) * kPow10[n];
    m_text[i] = kBlankDigit;
}

// Undoes HideDigit for one position, with the digit taken from m_value; a position that is not
// blank is left alone.
void TianShuNum::RevealDigit(int i) {
    if (i < 0 || i >= static_cast<int>(m_text.size()) || m_text[i] != kBlankDigit)
        return;
    const std::wstring shown = DecimalText(m_value);
    const int n = static_cast<int>(m_text.size()) - i - 1;
    const int digit = shown[i] - L'0';
    m_mask &= ~(1u << n);
    m_known += (m_value < 0 ? -digit : digit) * kPow10[n];
    m_text[i] = shown[i];
}

// Sets m_trial to the smallest filling and registers the blanks, units first. With the tens of 15
// hidden, m_known is 5, the leading blank starts at 1 and the trial is 15. A one-digit number may
// be 0, so its blank starts at 0.
void TianShuNum::ResetBlanks(TianShuOdometer& odometer) {
    m_trial = m_known;
    const int length = static_cast<int>(m_text.size());
    for (int n = 0; n < length; ++n) {
        if (!(m_mask & (1u << n)))
            continue;
        const int start = (n == length - 1 && length >= 2) ? 1 : 0;
        m_trial += start * kPow10[n];
        odometer.Add(this, n, start);
    }
}

// Tells whether v could stand where this number is printed: same length, and equal digits wherever
// they are shown. For 305 with its tens hidden, 375 becomes 305 once that place is zeroed and
// fits; 376 becomes 306 and does not.
bool TianShuNum::Fits(int64_t v) const {
    if ((v < 0) != (m_value < 0))
        return false;  // a sign never stands where a digit does
    if (v >= 0) {
        if (DigitCount(v) != static_cast<int>(m_text.size()))
            return false;
        int64_t shown = v;
        for (uint32_t bits = m_mask, n = 0; bits; bits >>= 1, ++n) {
            if (bits & 1u)
                shown -= DigitAt(v, static_cast<int>(n)) * kPow10[n];
        }
        return shown == m_known;
    }
    // Signs take part only in the text comparison.
    std::wstring text = DecimalText(v);
    if (text.size() != m_text.size())
        return false;
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length; ++i) {
        if (m_mask & (1u << (length - i - 1)))
            text[i] = kBlankDigit;
    }
    return text == m_text;
}

// ---- TianShuOdometer

void TianShuOdometer::Add(TianShuNum* num, int place, int digit) {
    m_num = num;
    m_places.push_back({place, digit, kPow10[place]});
}

bool TianShuOdometer::Step() {
    if (!m_num)
        return false;
    // Adds one to the lowest blank and carries through the blanks alone. With 159 and blanks at
    // the units and hundreds, the units wrap to give 150 and the hundreds step to 250. A leading
    // blank comes last, so its wrap to 0 coincides with the end of the run. With no places the
    // result is false, and a caller's do-while tries the number once.
    for (Place& p : m_places) {
        if (p.digit < 9) {
            ++p.digit;
            m_num->m_trial += p.weight;
            return true;
        }
        p.digit = 0;
        m_num->m_trial -= 9 * p.weight;
    }
    return false;  // every place has wrapped
}

// ---- TianShuPicker

TianShuPicker::TianShuPicker(std::vector<TianShuNum>& nums) : m_nums(nums) {
    m_open.reserve(nums.size());
    for (const TianShuNum& num : nums) {
        std::vector<bool> open(num.m_text.size());
        for (size_t i = 0; i < open.size(); ++i)
            open[i] = num.IsDigitAt(static_cast<int>(i));
        m_open.push_back(std::move(open));
    }
    m_inPass.assign(nums.size(), true);
}

// Hides a digit at once so that the solver sees it. The caller must answer with Keep or Reject
// before the next call, since they are what closes the digit. False means that no open digit is
// left in any number.
bool TianShuPicker::PickNext() {
    auto collect = [&] {
        std::vector<int> candidates;
        for (size_t i = 0; i < m_nums.size(); ++i) {
            if (!m_inPass[i])
                continue;
            if (std::find(m_open[i].begin(), m_open[i].end(), true) == m_open[i].end())
                m_inPass[i] = false;
            else
                candidates.push_back(static_cast<int>(i));
        }
        return candidates;
    };
    std::vector<int> candidates = collect();
    // The pass is used up, so all numbers take part again. If the second collection is empty too,
    // every digit has been tried.
    if (candidates.empty()) {
        m_inPass.assign(m_nums.size(), true);
        candidates = collect();
    }
    if (candidates.empty())
        return false;
    // The number is drawn first and its digit after, so a long number is no likelier to be chosen
    // than a short one.
    const int num = candidates[static_cast<size_t>(crt_rand()) % candidates.size()];
    std::vector<int> open;
    for (size_t i = 0; i < m_open[num].size(); ++i) {
        if (m_open[num][i])
            open.push_back(static_cast<int>(i));
    }
    const int digit = open[static_cast<size_t>(crt_rand()) % open.size()];
    m_nums[num].HideDigit(digit);
    m_lastNum = num;
    m_lastDigit = digit;
    return true;
}

void TianShuPicker::Keep() {
    if (m_lastNum < 0)
        return;
    m_open[m_lastNum][m_lastDigit] = false;
    // A number that gained a blank sits out the rest of the pass, which spreads the blanks. A
    // rejected number stays in and may be drawn again.
    m_inPass[m_lastNum] = false;
    // Number and digit share one int: number 2, digit 1 becomes 131073, and KeepShare gets them
    // back by / and % 65536. A digit index must therefore stay below 65536.
    m_chosen.push_back(m_lastNum * 65536 + m_lastDigit);
}

void TianShuPicker::Reject() {
    if (m_lastNum < 0)
        return;
    // Closed for good: further blanks can only add solutions, so a digit that spoils uniqueness
    // now would spoil it later as well.
    m_open[m_lastNum][m_lastDigit] = false;
    m_nums[m_lastNum].RevealDigit(m_lastDigit);
}

// Reveals the share (a - b) / a of the kept blanks, the latest first. With a = 4, b = 3 and 10
// blanks, 10 / 4 gives 2 to reveal and 8 remain. With b at or above a nothing changes.
void TianShuPicker::KeepShare(int a, int b) {
    if (a <= 0)
        return;
    const int64_t kept = static_cast<int64_t>(m_chosen.size());
    int64_t n = (static_cast<int64_t>(a) - b) * kept / a;
    if (n <= 0)
        return;
    n = std::min(n, kept);
    for (int64_t i = 0; i < n; ++i) {
        const int entry = m_chosen.back();
        m_chosen.pop_back();
        m_nums[entry / 65536].RevealDigit(entry % 65536);
    }
}

// ---- ShuShiTianShuData

namespace {

// Works back from the remainder to the top row. 432 ÷ 12 = 36 gives the product 72 and the carry
// 72 at place 0, then the product 36 at place 1. A zero in the quotient adds no row, and the top
// digit has no carry row, since the dividend itself shows those digits.
std::vector<TianShuNum> LongDivisionNumbers(int dividend, int divisor, int quotient,
                                            int remainder) {
    std::vector<TianShuNum> nums;
    nums.emplace_back(dividend);
    nums.emplace_back(divisor);
    nums.emplace_back(quotient);
    // A remainder of 0 stands under the quotient's last non-zero digit; any other remainder is
    // what is left of the whole dividend, at the units.
    nums.emplace_back(remainder, remainder == 0 ? TrailingZeros(quotient) : 0);
    int64_t carry = remainder;
    int place = -1;
    for (int64_t q = quotient; q > 0; q /= 10) {
        ++place;
        const int digit = static_cast<int>(q % 10);
        if (digit != 0) {
            const int64_t product = int64_t{divisor} * digit;
            nums.emplace_back(static_cast<int>(product), place);
            if (q >= 10) {
                carry += product;
                nums.emplace_back(static_cast<int>(carry), place);
            }
        }
        // Takes off the digit that was brought down and leaves the difference of the step above:
        // 72 becomes 7, which is 43 - 36.
        carry /= 10;
    }
    return nums;
}

}  // namespace

ShuShiTianShuData::ShuShiTianShuData(int dividend, int divisor, int quotient,
                                     std::function<bool()> isDone)
    : ShuShiTianShuData(dividend, divisor, quotient, 0, std::move(isDone)) {}

// The picker reads m_nums in its constructor and keeps a reference to it, so m_nums has to be
// initialized before m_picker.
ShuShiTianShuData::ShuShiTianShuData(int dividend, int divisor, int quotient, int remainder,
                                     std::function<bool()> isDone)
    : m_nums(LongDivisionNumbers(dividend, divisor, quotient, remainder)),
      m_picker(m_nums),
      m_isDone(std::move(isDone)) {}

// Counts the quotients that fit a given divisor and remainder, from the units upwards. row is the
// next working row to match, carry what the lower steps left, q the digits so far and weight 10 to
// the power place. For 432 ÷ 12, digit 6 matches the two 72 rows and passes on 7, digit 3 matches
// 36, and 12 × 36 = 432 is checked against the dividend. The result stops at cap.
int ShuShiTianShuData::CountQuotients(int place, size_t row, int64_t carry, int64_t q,
                                      int64_t weight, const Trial& t, int cap) {
    const TianShuNum& quotient = m_nums[2];
    const int length = static_cast<int>(quotient.m_text.size());
    // Rows left over mean that the quotient has fewer non-zero digits than the layout shows, so
    // they rule it out.
    if (place == length)
        return row == m_nums.size() && m_nums[0].Fits(t.r + t.d * q) ? 1 : 0;
    // The digit at this place: shown, or every digit a blank may hold (a leading blank of a
    // number of two or more digits from 1).
    int from, to;
    if (quotient.m_mask & (1u << place)) {
        from = place == length - 1 && length >= 2 ? 1 : 0;
        to = 9;
    } else {
        from = to = static_cast<int>((quotient.m_value / weight) % 10);
    }
    int count = 0;
    for (int digit = from; digit <= to; ++digit) {
        ++m_tests;
        // An ended run reports cap, as if further solutions existed; m_ended makes the outer
        // levels return as well.
        if (m_isDone && m_poll.Over(m_isDone)) {
            m_ended = true;
            return cap;
        }
        size_t next = row;
        int64_t c = carry;
        if (digit != 0) {
            // The product row of this digit, and below the top digit the row of the carry.
            const int64_t product = t.d * digit;
            // The shift has to match too: a zero uses no row, so this ties the zeros of the
            // quotient to the gaps in the layout. A mismatch drops the branch before any higher
            // digit is tried.
            if (next >= m_nums.size() || m_nums[next].m_shift != place ||
                !m_nums[next].Fits(product))
                continue;
            ++next;
            if (place < length - 1) {
                c += product;
                if (next >= m_nums.size() || m_nums[next].m_shift != place || !m_nums[next].Fits(c))
                    continue;
                ++next;
            }
        }
        // Only the remaining allowance is passed down, so the sum cannot exceed cap.
        count += CountQuotients(place + 1, next, c / 10, q + digit * weight, weight * 10, t,
                                cap - count);
        if (m_ended)
            return cap;
        if (count >= cap)
            return count;
    }
    return count;
}

// A quick test that discards a divisor before any remainder is tried. It takes each product row
// alone, so passing it does not prove that a solution exists.
bool ShuShiTianShuData::ProductRowsCanFit(int64_t d) const {
    // The rows run product, carry, product, ..., product: one product per non-zero quotient
    // digit (at its place), a carry after each but the top one.
    const TianShuNum& quotient = m_nums[2];
    for (size_t row = 4; row < m_nums.size(); row += 2) {
        const TianShuNum& product = m_nums[row];
        const int place = product.m_shift;
        bool any = false;
        if (quotient.m_mask & (1u << place)) {
            // Starts at 1, because a digit 0 would have no product row.
            for (int digit = 1; digit <= 9 && !any; ++digit)
                any = product.Fits(d * digit);
        } else {
            any = product.Fits(d * DigitAt(quotient.m_value, place));
        }
        if (!any)
            return false;
    }
    return true;
}

int ShuShiTianShuData::CountFillings(int cap) {
    TianShuNum& divisor = m_nums[1];
    TianShuNum& remainder = m_nums[3];
    m_ended = false;
    m_tests = 0;
    int count = 0;
    TianShuOdometer divisors, remainders;
    divisors.Reset(divisor);
    do {
        const int64_t d = divisor.m_trial;
        // continue in a do-while goes on to the condition, so the odometer still steps. A blank
        // one-digit divisor begins at 0, which is skipped here.
        if (d == 0 || !ProductRowsCanFit(d))
            continue;
        remainders.Reset(remainder);
        do {
            const Trial t{remainder.m_trial, d};
            // A remainder must be smaller than the divisor, or the quotient would not be the right
            // one.
            if (t.r >= t.d)
                continue;
            count += CountQuotients(0, 4, t.r, 0, 1, t, cap - count);
            // A search that was ended or grew too long counts as cap, so an undecided puzzle is
            // treated like an ambiguous one.
            if (m_ended || m_tests > kMaxTrials)
                return cap;
            if (count >= cap)
                return count;
        } while (remainders.Step());
    } while (divisors.Step());
    // Divisors skipped above do not reach the poll in CountQuotients, so the question is put once
    // more before the count is trusted.
    if (m_isDone && m_isDone())
        return cap;
    return count;
}

void ShuShiTianShuData::HideDigits() {
    while (m_picker.PickNext()) {
        // A cap of 2 is enough to tell one solution from several. After the run has ended the
        // count is 2, so the remaining digits are rejected one by one; each round closes a digit,
        // so the loop ends.
        if (CountFillings(2) == 1)
            m_picker.Keep();
        else
            m_picker.Reject();
    }
}

// Writes the head line and then the working rows from the top down. The solved 432 ÷ 12 reads
// "432÷12＝36&36$$_72$72$_0$": each row is followed by its shift + 1 in $ signs, and "_" stands
// before each carry and before the remainder.
std::wstring ShuShiTianShuData::Text(bool question) const {
    auto number = [question](const TianShuNum& num) {
        return question ? num.m_text : DecimalText(num.m_value);
    };
    auto marks = [](int shift) { return std::wstring(static_cast<size_t>(shift) + 1, L'$'); };
    std::wstring text =
        number(m_nums[0]) + L"\u00F7" + number(m_nums[1]) + L"\uFF1D" + number(m_nums[2]) + L"&";
    int i = 0;
    // The rows are stored from the units up, so they are read backwards, from the last to row 4.
    // Odd i are the carries, as the top product has none above it.
    for (size_t row = m_nums.size(); row-- > 4; ++i) {
        if (i % 2 == 1)
            text += L"_";
        text += number(m_nums[row]) + marks(m_nums[row].m_shift);
    }
    text += L"_" + number(m_nums[3]) + marks(m_nums[3].m_shift);
    return text;
}
