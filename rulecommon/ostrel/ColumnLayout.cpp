/*
 * Turns answer and fill-in texts into rows of plain strings for column arithmetic, without
 * painting anything. Answers are consumed from the front by taking operators and digit runs in
 * turn, and the working rows are then recomputed from those numbers. Fill-in texts already contain
 * their rows, so ParseLines only cuts them up and SplitFillDivision separates the head of a
 * division. Trailing blanks in a row stand for places, which shifts its digits left when rows are
 * aligned on the right.
 */
#include "rulecommon/ostrel/ColumnLayout.h"

#include <climits>

#include "rulecommon/ostrel/OperatorText.h"

namespace {

constexpr wchar_t kPlus = L'\uFF0B';    // ＋
constexpr wchar_t kMinus = L'\uFF0D';   // －
constexpr wchar_t kTimes = L'\u00D7';   // ×
constexpr wchar_t kDivide = L'\u00F7';  // ÷
constexpr wchar_t kEquals = L'\uFF1D';  // ＝
constexpr wchar_t kDollar = L'$';
constexpr wchar_t kRule = L'_';
constexpr wchar_t kHeadEnd = L'&';

// The most digits an int's decimal text has.
constexpr size_t kMaxDigits = 10;

// The value of a digit run ("" is 0); false when it does not fit an int or is longer than any
// int's text.
bool DigitsValue(const std::wstring& digits, long long& value) {
    value = 0;
    // Leading zeros count towards the length, so eleven characters such as 00000000012 are refused
    // although the value is small. The limit also keeps the sum below far inside 64 bits.
    if (digits.size() > kMaxDigits)
        return false;
    for (wchar_t c : digits) {
        value = value * 10 + (c - L'0');
        if (value > INT_MAX)
            return false;
    }
    return true;
}

bool FitsInt(long long value) {
    return value >= INT_MIN && value <= INT_MAX;
}

std::wstring Blanks(size_t count) {
    return std::wstring(count, L' ');
}

std::wstring Number(long long value) {
    return std::to_wstring(value);
}

ColumnRow Shown(const std::wstring& text, bool rule = false) {
    return {text, text, rule};
}

ColumnRow Written(const std::wstring& text, bool rule = false) {
    return {std::wstring(), text, rule};
}

}  // namespace

// Works strictly from left to right without precedence, so 2＋3×4 comes to 20. The answer 12×34＋5
// gives the rows "12", "× 34", "48", "36 ", "408", "＋ 5", "413".
bool BuildColumnRows(const std::wstring& answer, std::vector<ColumnRow>& rows) {
    rows.clear();
    // Without a "＝" find returns npos, and substr then keeps the whole text.
    std::wstring text = answer.substr(0, answer.find(kEquals));
    long long running = 0;
    bool first = true;
    // Each round takes one operator and one number off the text. A break from this loop leads to
    // the shared failure exit, which empties the rows; success returns from inside.
    for (;;) {
        std::wstring op = TakeLeadingOperator(text);
        std::wstring digits = TakeLeadingDigits(text);
        if (op.empty() && digits.empty()) {
            if (!text.empty())
                break;  // a character that is neither operator nor digit
            if (first)
                break;  // nothing at all
            return true;
        }
        long long value = 0;
        if (!DigitsValue(digits, value))
            break;
        // A trailing operator is accepted: "12＋" gets the row "＋ 0". The value is already 0 here.
        if (digits.empty())
            digits = L"0";
        if (first) {
            if (!op.empty())
                break;
            rows.push_back(Shown(digits));
            running = value;
            first = false;
            continue;
        }
        if (op.size() != 1)
            break;
        const wchar_t symbol = op[0];
        if (symbol != kPlus && symbol != kMinus && symbol != kTimes)
            break;
        rows.push_back(Shown(op + L" " + digits, true));
        if (symbol == kTimes) {
            // Partial products are needed only for two or more non-zero digits: 12×30 goes
            // straight to 360, while 12×34 first lists 48 and 36.
            int nonZero = 0;
            for (wchar_t c : digits)
                nonZero += c != L'0';
            if (nonZero > 1) {
                size_t place = 0;
                for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++place) {
                    if (*it == L'0')
                        continue;
                    // The running value fits an int and the digit is at most 9, so the 64-bit
                    // product cannot overflow before it is checked.
                    const long long partial = running * (*it - L'0');
                    // A break here would leave only the digit loop, so this path clears the rows
                    // and returns by itself.
                    if (!FitsInt(partial)) {
                        rows.clear();
                        return false;
                    }
                    rows.push_back(Written(Number(partial) + Blanks(place)));
                }
                rows.back().rule = true;
            }
            // Both factors fit an int, so the product fits 64 bits; the range check after the
            // branch then decides.
            running *= value;
        } else {
            running += symbol == kPlus ? value : -value;
        }
        if (!FitsInt(running))
            break;
        rows.push_back(Written(Number(running)));
    }
    rows.clear();
    return false;
}

bool IsLongDivisionText(const std::wstring& text) {
    return text.find(kDivide, 1) != std::wstring::npos;
}

// Rebuilds the working backwards, from the remainder up to the top row. For 1476÷12＝123 the places
// give products 36, 24 and 12 and running values 36 and 27, so the rows read from the top are "12
// ", "27 ", "24 ", "36", "36". On overflow the result stays empty, because it is filled only at
// the end.
bool BuildLongDivisionRows(const std::wstring& answer, LongDivisionRows& division) {
    division = LongDivisionRows();
    std::wstring text = answer;
    std::wstring numbers[4];  // dividend, divisor, quotient, remainder
    for (std::wstring& number : numbers) {
        // Every operator before the number separates it ("……" is two of them).
        while (!TakeLeadingOperator(text).empty())
            continue;
        number = TakeLeadingDigits(text);
        if (number.empty())
            number = L"0";
    }
    long long divisor = 0, remainder = 0, dividend = 0, quotientValue = 0;
    if (!DigitsValue(numbers[0], dividend) || !DigitsValue(numbers[1], divisor) ||
        !DigitsValue(numbers[2], quotientValue) || !DigitsValue(numbers[3], remainder))
        return false;

    const std::wstring& quotient = numbers[2];
    std::wstring remainderText = numbers[3];
    std::vector<ColumnRow> built;  // the lowest place first
    long long carry = remainder;
    bool nonZeroMet = false;
    for (size_t place = 0; place < quotient.size(); ++place) {
        const int digit = quotient[quotient.size() - 1 - place] - L'0';
        if (digit != 0) {
            nonZeroMet = true;
            const long long product = divisor * digit;
            carry += product;
            // The running value is never smaller than the product just added, so this one check
            // covers both.
            if (!FitsInt(carry))
                return false;
            built.push_back(Written(Number(product) + Blanks(place), true));
            // The highest place gets no running-value row, because there the digits stand in the
            // dividend itself.
            if (place + 1 < quotient.size())
                built.push_back(Written(Number(carry) + Blanks(place)));
        } else if (remainder == 0 && !nonZeroMet) {
            // For 1440÷12＝120 the remainder becomes "0 ", which lines up under the last product
            // row "24 ".
            remainderText += L' ';
        }
        // Drops the digit brought down at this place: 36 becomes 3, the remainder left by the
        // place above.
        carry /= 10;
    }
    division.dividend = numbers[0];
    division.divisor = numbers[1] + L" ";
    division.quotient = Written(quotient);
    division.rows.assign(built.rbegin(), built.rend());
    division.remainder = Written(remainderText);
    return true;
}

// For example, "12× 34_48$36$$_408" gives "12", "× 34", "_", "48", "36 ", "_", "408".
std::vector<std::wstring> ParseLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    size_t i = 0;
    // The head is cut off first, since its "＝" would otherwise become a rule line. Without an "&"
    // the whole text is the head and the loop has nothing to read.
    if (text.find(kDivide) != std::wstring::npos) {
        const size_t end = text.find(kHeadEnd);
        lines.push_back(text.substr(0, end));
        i = end == std::wstring::npos ? text.size() : end + 1;
    }
    auto endLine = [&] {
        // Empty lines are dropped: a single "$" on an empty line adds nothing, while "$$" adds a
        // line of one blank.
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    };
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == kDollar) {
            size_t run = 0;
            while (i < text.size() && text[i] == kDollar) {
                ++run;
                ++i;
            }
            line += Blanks(run - 1);
            endLine();
            // The run has already moved i past itself, so the increment at the loop's end must be
            // skipped.
            continue;
        }
        if (c == kRule || c == kEquals) {
            endLine();
            lines.push_back(std::wstring(1, kRule));
        } else if (c == kPlus || c == kMinus || c == kTimes) {
            endLine();
            line += c;
        } else {
            line += c;
        }
        ++i;
    }
    endLine();
    return lines;
}

bool SplitFillDivision(const std::vector<std::wstring>& lines, FillDivision& division) {
    division = FillDivision();
    if (lines.size() < 2)
        return false;
    const std::wstring& head = lines[0];
    const size_t divide = head.find(kDivide);
    // The search for "＝" starts at the "÷", and a missing "÷" is passed on as npos, so one test
    // covers both failures.
    const size_t equals = divide == std::wstring::npos ? divide : head.find(kEquals, divide);
    if (equals == std::wstring::npos)
        return false;
    division.dividend = head.substr(0, divide);
    // In "1476÷12＝123" the signs are at 4 and 7, so two characters from position 5 are the
    // divisor.
    division.divisor = head.substr(divide + 1, equals - divide - 1);
    division.quotient = head.substr(equals + 1);
    division.rows.assign(lines.begin() + 1, lines.end());
    return true;
}
