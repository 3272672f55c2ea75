/*
 * Turns formula text into one fraction of two polynomials and works out a polynomial's value for
 * given letter values. Parse splits the text recursively at its main operator and combines the two
 * halves by the rules for fractions, without reducing anything. Simplify, run on the finished
 * form, then takes out common letters and scales the coefficients. Sums, products and simplified
 * forms are all built through AddTerm, which keeps keys sorted and the zero polynomial in its
 * single-term form, and the other functions rely on both.
 */
#include "rules/oskeld/core/FormulaTerms.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "numkinds/YLS.h"
#include "rulecommon/plugin/ExprSplit.h"

namespace {

const FengShu kZero(0, 0, 1);
const FengShu kOne(1, 0, 1);

Poly ZeroPoly() {
    return Poly{{" ", kZero}};
}
Poly Constant(const FengShu& c) {
    Poly p = ZeroPoly();
    AddTerm(p, " ", c);
    return p;
}

std::string Joined(const std::string& a, const std::string& b) {
    return a + b;  // AddTerm normalises
}

Poly Sum(const Poly& a, const Poly& b, bool subtract) {
    Poly out = a;
    // Opposite terms cancel inside AddTerm, so A－A ends as the zero polynomial and not as an A
    // with coefficient 0.
    for (const auto& [key, c] : b)
        AddTerm(out, key, subtract ? kZero.Sub(c) : c);
    return out;
}

// Like terms merge as they arrive: (A＋1)×(A＋2) gives AA, 2A, A and 2, stored as AA, 3A and 2. A
// zero operand adds nothing, so the result stays zero.
Poly Product(const Poly& a, const Poly& b) {
    Poly out = ZeroPoly();
    for (const auto& [ka, ca] : a) {
        for (const auto& [kb, cb] : b)
            AddTerm(out, Joined(ka, kb), ca.Mul(cb));
    }
    return out;
}

bool Parse(const std::wstring& text, TermForm& out) {
    wchar_t op = 0;
    std::wstring left, right;
    if (!SplitAtMainOperator(text, op, left, right)) {
        const std::wstring leaf = StripEnclosingBrackets(text);
        out = TermForm();
        out.den = Constant(kOne);
        if (leaf.size() == 1 && leaf[0] >= L'A' && leaf[0] <= L'H') {
            AddTerm(out.num, std::string(1, static_cast<char>(leaf[0])), kOne);
            return true;
        }
        if (!YLS::IsNumberText(leaf))
            return false;
        YLS value;
        if (!value.Parse(leaf))
            return false;
        AddTerm(out.num, " ", value.ToFengShu());
        return true;
    }
    TermForm a, b;
    if (!Parse(left, a) || !Parse(right, b))
        return false;
    out = TermForm();
    switch (op) {
        case L'\uFF0B':  // ＋
        case L'\uFF0D':  // －
            // The denominators are multiplied, not brought to the lowest common one: A÷B＋C÷B
            // becomes (AB＋BC)/(BB), and Simplify later takes out one B.
            out.num = Sum(Product(a.num, b.den), Product(b.num, a.den), op == L'\uFF0D');
            out.den = Product(a.den, b.den);
            return true;
        case L'\u00D7':  // ×
            out.num = Product(a.num, b.num);
            out.den = Product(a.den, b.den);
            return true;
        case L'\u00F7':  // ÷
            // A divisor that is zero for every value is not refused here. It leaves a zero
            // denominator, on which Simplify throws.
            out.num = Product(a.num, b.den);
            out.den = Product(a.den, b.num);
            return true;
        default:  // a relation has no term form
            return false;
    }
}

// The letter counts of a key.
std::array<int, 8> Counts(const std::string& key) {
    // The constant key counts no letters, so a non-zero constant term in either polynomial means
    // that Simplify finds no common letter.
    std::array<int, 8> n{};
    for (char c : key) {
        if (c >= 'A' && c <= 'H')
            ++n[c - 'A'];
    }
    return n;
}

}  // namespace

bool IsZero(const FengShu& f) {
    return f.IsZero();
}

void AddTerm(Poly& p, const std::string& key, const FengShu& c) {
    if (IsZero(c)) {
        if (p.empty())
            p.emplace(" ", kZero);
        return;
    }
    std::string k;
    for (char ch : key) {
        if (ch != ' ')
            k += ch;
    }
    std::sort(k.begin(), k.end());
    // push_back, not k = " ": g++ 12 warns falsely (-Wrestrict) on assigning a one-character
    // literal to a string in an optimised build.
    if (k.empty())
        k.push_back(' ');
    // The placeholder 0 must go before a real term comes in. Its key sorts before every letter, so
    // if it stayed, Simplify would take it as the leading coefficient and divide by 0.
    if (p.size() == 1 && p.begin()->first == " " && IsZero(p.begin()->second))
        p.clear();
    auto it = p.find(k);
    if (it == p.end()) {
        p.emplace(k, c.GetSimplest());
    } else {
        it->second = it->second.Add(c);
        if (IsZero(it->second))
            p.erase(it);
    }
    if (p.empty())
        p.emplace(" ", kZero);
}

bool IsZeroPoly(const Poly& p) {
    for (const auto& [key, c] : p) {
        if (!IsZero(c))
            return false;
    }
    return true;
}

bool ParseTermForm(const std::wstring& text, TermForm& out) {
    if (StripEnclosingBrackets(text).empty())
        return false;
    // Parsing into a local leaves the caller's form unchanged on failure.
    TermForm form;
    if (!Parse(text, form))
        return false;
    out = form;
    return true;
}

void Simplify(TermForm& form) {
    if (IsZeroPoly(form.den))
        throw kFengShuZeroDenominator;
    std::array<int, 8> common;
    common.fill(1 << 20);
    for (const Poly* p : {&form.num, &form.den}) {
        for (const auto& [key, c] : *p) {
            if (IsZero(c))
                continue;  // the zero polynomial takes no part
            const std::array<int, 8> n = Counts(key);
            for (int i = 0; i < 8; ++i)
                common[i] = std::min(common[i], n[i]);
        }
    }
    form.common.clear();
    for (int i = 0; i < 8; ++i)
        form.common.append(common[i] == (1 << 20) ? 0 : common[i], static_cast<char>('A' + i));
    // This is a copy because the loop replaces the denominator too. The blank key sorts first, so
    // a constant term leads if there is one: 4A/(2B＋6) is divided by 6 and becomes
    // (2/3)A/((1/3)B＋1).
    const FengShu lead = form.den.begin()->second;
    for (Poly* p : {&form.num, &form.den}) {
        Poly out = ZeroPoly();
        for (const auto& [key, c] : *p) {
            std::array<int, 8> n = Counts(key);
            std::string k;
            for (int i = 0; i < 8; ++i) {
                const int keep = n[i] - (common[i] == (1 << 20) ? 0 : common[i]);
                k.append(std::max(keep, 0), static_cast<char>('A' + i));
            }
            AddTerm(out, k, c.Div(lead));
        }
        *p = out;
    }
}

namespace {

int64_t CheckedInt(int64_t v) {
    if (v < INT_MIN || v > INT_MAX)
        throw kNumberOutOfRange;
    return v;
}

}  // namespace

FengShu EvalPoly(const Poly& p, const LetterValues& values) {
    // Whole coefficients and values: the same steps in 64 bits, each result checked as the
    // fraction arithmetic checks it, so that the same step throws. A fraction anywhere
    // computes afresh below.
    int64_t whole = 0;
    bool allWhole = true;
    for (const auto& [key, c] : p) {
        if (!c.IsWhole()) {
            allWhole = false;
            break;
        }
        int64_t term = c.m_ZhengShu;
        for (char ch : key) {
            if (ch < 'A' || ch > 'H')
                continue;
            const FengShu& v = values[ch - 'A'];
            if (!v.IsWhole()) {
                allWhole = false;
                break;
            }
            // Both factors fit an int, so the product cannot overflow 64 bits before the check.
            term = CheckedInt(term * v.m_ZhengShu);
        }
        if (!allWhole)
            break;
        whole = CheckedInt(whole + term);
    }
    if (allWhole)
        return FengShu(static_cast<int>(whole), 0, 1);

    FengShu sum = kZero;
    for (const auto& [key, c] : p) {
        FengShu term = c;
        for (char ch : key) {
            if (ch >= 'A' && ch <= 'H')
                term = term.Mul(values[ch - 'A']);
        }
        sum = sum.Add(term);
    }
    return sum;
}

// The order follows the sorted keys, not the alphabet: terms AC and B give "ACB".
std::string LettersOf(const Poly& p) {
    std::string out;
    for (const auto& [key, c] : p) {
        for (char ch : key) {
            if (ch >= 'A' && ch <= 'H' && out.find(ch) == std::string::npos)
                out += ch;
        }
    }
    return out;
}
