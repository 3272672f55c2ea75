#pragma once
// The pieces of the fill-in layouts: a problem shows some digits as a box "□" (U+25A1) for the
// pupil to fill in. Blanks are chosen at random one digit at a time, and a blank stays only
// while the problem still has exactly one filling.
//
// TianShuNum: one number of a problem with its blanks. TianShuOdometer: the fillings of one
// number's blanks, in the order the blanks are counted. TianShuPicker: proposes the next digit
// to blank and keeps or drops it. ShuShiTianShuData: a division written out as a long division
// in column form, with its rows, its uniqueness count and its texts.
//
// Marks of the column texts that the column cell templates draw: "&" ends the head of a long
// division, "_" before a row draws a line above it, and a row closed by n "$" stands n - 1
// places from the right edge.
//
// Everything here is private to the worker that builds one problem; draws use the per-thread
// rand.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rulecommon/engine/PollGate.h"

// The box that stands for a digit to fill in.
constexpr wchar_t kBlankDigit = L'\u25A1';

class TianShuOdometer;

class TianShuNum {
public:
    TianShuNum() = default;
    explicit TianShuNum(int value, int shift = 0);

    // The digit at text index i (from the left) becomes a blank: its place n = length - i - 1
    // is set in the mask and its digit taken out of the known value. Index i must be a shown
    // digit of the text.
    void HideDigit(int i);
    // Shows the digit at text index i again.
    void RevealDigit(int i);
    // trial = known value; every blank enters the odometer with its start digit: 1 for the
    // leading digit of a number of two or more digits, else 0.
    void ResetBlanks(TianShuOdometer& odometer);
    // The decimal text of the trial value, with "□" at every blank place, equals the text.
    bool FitsPattern() const { return Fits(m_trial); }
    // The same for any value: the text of v with "□" at every blank place equals the text.
    bool Fits(int64_t v) const;

    bool HasBlanks() const { return m_mask != 0; }
    // Whether text index i is a digit that can be blanked.
    bool IsDigitAt(int i) const;

    int m_value = 0;
    uint32_t m_mask = 0;  // bit n: the digit n places from the right is blank
    int64_t m_known = 0;  // value with every blank digit counted as 0
    int64_t m_trial = 0;  // the value under test while fillings are tried
    std::wstring m_text;  // "%d" of value with "□" at every blank digit
    int m_shift = 0;      // a row of a long division: its column (0 = units)
};

// The fillings of the blanks of one number, lowest place first. Reset from the number's
// ResetBlanks gives the first filling; Step raises the lowest place below 9 by one (places at
// 9 go back to 0 on the way) and is false once every place has wrapped, which ends the walk.
// A number without blanks has exactly one filling.
class TianShuOdometer {
public:
    void Clear() {
        m_num = nullptr;
        m_places.clear();
    }
    // Starts the walk over the number's blanks at their start digits.
    void Reset(TianShuNum& num) {
        Clear();
        m_num = &num;
        num.ResetBlanks(*this);
    }
    void Add(TianShuNum* num, int place, int digit);
    bool Step();

private:
    struct Place {
        int place;
        int digit;
        int64_t weight;  // 10^place
    };
    TianShuNum* m_num = nullptr;
    std::vector<Place> m_places;
};

// Proposes the digits to blank, over the numbers of one problem. Each pass blanks at most one
// digit per number, so the blanks spread over the numbers before one gets a second; every
// digit is proposed at most once.
class TianShuPicker {
public:
    explicit TianShuPicker(std::vector<TianShuNum>& nums);

    // Blanks a random open digit of a random number that may still give one in this pass (a
    // new pass begins when none may); false when no digit is left to try.
    bool PickNext();
    // The last pick had exactly one filling: it stays a blank.
    void Keep();
    // It had not: the digit is shown again.
    void Reject();
    // Shows the last n of the kept blanks again, n = (a - b) * kept / a: a level b of a keeps
    // b/a of the blanks, rounded up. Nothing for n <= 0; at most every blank.
    void KeepShare(int a, int b);

    // The kept blanks as number index * 65536 + text index, in the order kept.
    const std::vector<int>& GetChosen() const { return m_chosen; }

private:
    std::vector<TianShuNum>& m_nums;
    std::vector<std::vector<bool>> m_open;  // per number, per text index
    std::vector<bool> m_inPass;
    std::vector<int> m_chosen;
    int m_lastNum = -1;
    int m_lastDigit = -1;
};

// A division written as a long division: dividend ÷ divisor ＝ quotient, the partial rows
// beneath it and the remainder (0 unless given). The quotient is at least 1.
//
// Rows (d = divisor, q = quotient, r = remainder): carry = r; for each digit of q from the
// units upward at place p: a non-zero digit adds the row d × digit at shift p, and when q has
// digits above this one, carry += d × digit and the row carry at shift p; then carry = carry
// / 10. 1476 ÷ 12 = 123 gives 36 (0), 36 (0), 24 (1), 27 (1), 12 (2); 1477 ÷ 12 = 123 …… 1
// gives 36 (0), 37 (0), 24 (1), 27 (1), 12 (2). The remainder row stands at the units (shift
// 0), a remainder of 0 under the quotient's last non-zero digit (shift = its trailing zeros).
//
// Texts: dividend "÷" divisor "＝" quotient "&", then the rows from the last made to the
// first, the odd ones (counted from 0) after "_", each followed by "$" (shift + 1) times,
// then "_", the remainder and "$" (its shift + 1) times. The question shows the blanks, the
// answer every digit: 1476÷12＝123&12$$$_27$$24$$_36$36$_0$, 1415÷20＝70&140$$_15$.
class ShuShiTianShuData {
public:
    // isDone: the run's done flag (null: never done). Without a remainder it is 0.
    ShuShiTianShuData(int dividend, int divisor, int quotient, std::function<bool()> isDone);
    // remainder: dividend - divisor × quotient, from 0 to divisor - 1.
    ShuShiTianShuData(int dividend, int divisor, int quotient, int remainder,
                      std::function<bool()> isDone);
    ShuShiTianShuData(const ShuShiTianShuData&) = delete;
    ShuShiTianShuData& operator=(const ShuShiTianShuData&) = delete;

    // Blanks digits one at a time, keeping each only while exactly one filling remains.
    void HideDigits();
    // The most digits one uniqueness test tries; a blank whose test would need more is shown
    // again, as one with several fillings is.
    static constexpr unsigned long kMaxTrials = 200000;

    // Fillings of the blanks that make a consistent long division, counted up to `cap` (the
    // run ending, or a search beyond kMaxTrials, counts as `cap`): remainder r and divisor d (not
    // 0, above r) and a quotient q such that r + d × q fits the dividend and, walking q's digits
    // from the units with carry = r, each non-zero digit meets the next row (its place as shift, d
    // × digit), below the top digit followed by the row of carry + d × digit at the same shift, the
    // carry divided by 10 after every digit, and every row used.
    int CountFillings(int cap);

    std::wstring GetQuestion() const { return Text(true); }
    std::wstring GetAnswer() const { return Text(false); }

    // 0 dividend, 1 divisor, 2 quotient, 3 remainder, then the rows in the order made.
    std::vector<TianShuNum> m_nums;
    TianShuPicker m_picker;

private:
    struct Trial {
        int64_t r;  // remainder
        int64_t d;  // divisor
    };
    // The quotients that complete the division from this place up, digit by digit from the
    // units: each non-zero digit must meet its rows, so a digit whose rows do not fit ends
    // every filling that has it. Counted up to cap.
    int CountQuotients(int place, size_t row, int64_t carry, int64_t q, int64_t weight,
                       const Trial& t, int cap);
    // Whether each product row can be d times some digit its quotient place may hold.
    bool ProductRowsCanFit(int64_t d) const;
    std::wstring Text(bool question) const;

    std::function<bool()> m_isDone;  // asked through m_poll while digits are tried
    PollGate m_poll;
    bool m_ended = false;
    unsigned long m_tests = 0;  // digits tried by this count
};
