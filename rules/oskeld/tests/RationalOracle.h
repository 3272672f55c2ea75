/*
 * Reads a text left to right through one shared position, at_: Sum joins products, Product joins
 * atoms, and a bracketed atom calls Sum again, which is what gives × and ÷ their precedence. An
 * empty optional from one level ends the levels above it, so a fault inside a bracket fails the
 * whole text. Each Eval builds its own reader, so position and failure flag start fresh.
 */
#pragma once
// An evaluator of formula texts written apart from the engine: a recursive-descent reading of
// ＋ － × ÷ ＝ and brackets over integers, decimals "2.5" and fractions "w&n/d", with exact
// rationals in long long. Used to check every problem the engine makes and the term form.
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>

struct Rational {
    long long n = 0, d = 1;
    // Gives lowest terms with a positive denominator, which lets operator== compare the fields
    // directly: 6/-4 becomes -3/2, and zero becomes 0/1 whatever its denominator.
    static Rational Make(long long n, long long d) {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const long long g = std::gcd(n < 0 ? -n : n, d);
        return g ? Rational{n / g, d / g} : Rational{0, 1};
    }
    Rational operator+(Rational o) const { return Make(n * o.d + o.n * d, d * o.d); }
    Rational operator-(Rational o) const { return Make(n * o.d - o.n * d, d * o.d); }
    Rational operator*(Rational o) const { return Make(n * o.n, d * o.d); }
    bool operator==(const Rational& o) const { return n == o.n && d == o.d; }
};

class RationalOracle {
public:
    // The value of an expression text; nothing for a malformed text or a division by zero.
    // With negativeFails, a negative intermediate value also gives nothing.
    static std::optional<Rational> Eval(const std::wstring& text, bool negativeFails = false) {
        RationalOracle r(text, negativeFails);
        auto v = r.Sum();
        // A valid beginning is not enough: "2)" evaluates to 2 but stops at the bracket, so it is
        // refused.
        if (!v || r.at_ != r.text_.size())
            return std::nullopt;
        return v;
    }
    // For "left＝right": whether both sides evaluate, every step non-negative, and are equal.
    static bool Holds(const std::wstring& equation) {
        const size_t eq = equation.find(L'\uFF1D');
        if (eq == std::wstring::npos || equation.find(L'\uFF1D', eq + 1) != std::wstring::npos)
            return false;
        // Both sides refuse negative steps, so 2－5＋4＝1 does not hold, although its two sides are
        // equal.
        auto l = Eval(equation.substr(0, eq), true);
        auto r = Eval(equation.substr(eq + 1), true);
        return l && r && *l == *r;
    }

private:
    RationalOracle(const std::wstring& text, bool negativeFails)
        : text_(text), negativeFails_(negativeFails) {}

    bool Checked(Rational v) {
        // Only operation results need this test, since Digits takes no sign and atoms therefore
        // start out non-negative.
        if (negativeFails_ && v.n < 0)
            ok_ = false;
        return ok_;
    }
    std::optional<Rational> Sum() {
        auto v = Product();
        // Looping instead of recursing groups from the left: 9－3－2 is 4, not 8.
        while (v && at_ < text_.size() && (text_[at_] == L'\uFF0B' || text_[at_] == L'\uFF0D')) {
            const wchar_t op = text_[at_++];
            auto w = Product();
            if (!w)
                return std::nullopt;
            v = op == L'\uFF0B' ? *v + *w : *v - *w;
            if (!Checked(*v))
                return std::nullopt;
        }
        return v;
    }
    std::optional<Rational> Product() {
        auto v = Atom();
        while (v && at_ < text_.size() && (text_[at_] == L'\u00D7' || text_[at_] == L'\u00F7')) {
            const wchar_t op = text_[at_++];
            auto w = Atom();
            // The zero test must come before the reciprocal below, which would otherwise get a
            // zero denominator.
            if (!w || (op == L'\u00F7' && w->n == 0))
                return std::nullopt;
            v = op == L'\u00D7' ? *v * *w : *v * Rational::Make(w->d, w->n);
            if (!Checked(*v))
                return std::nullopt;
        }
        return v;
    }
    std::optional<Rational> Atom() {
        if (at_ < text_.size() && text_[at_] == L'(') {
            ++at_;
            auto v = Sum();
            if (!v || at_ >= text_.size() || text_[at_] != L')')
                return std::nullopt;
            ++at_;
            return v;
        }
        long long whole = 0, num = 0, den = 1;
        if (!Digits(whole))
            return std::nullopt;
        if (at_ < text_.size() && text_[at_] == L'.') {  // a terminating decimal
            ++at_;
            const size_t start = at_;
            long long places = 0;
            if (!Digits(places))
                return std::nullopt;
            long long scale = 1;
            // Scales by the digits read, not by their value, so leading zeros count: "2.05" gives
            // places 5, scale 100 and 205/100, reduced to 41/20.
            for (size_t i = start; i < at_; ++i)
                scale *= 10;
            return Rational::Make(whole * scale + places, scale);
        }
        if (at_ < text_.size() && text_[at_] == L'&') {
            ++at_;
            // The slash is consumed inside the condition, so the order of the tests matters;
            // "1&1/2" ends as 3/2.
            if (!Digits(num) || at_ >= text_.size() || text_[at_++] != L'/' || !Digits(den) ||
                den == 0)
                return std::nullopt;
        }
        return Rational::Make(whole * den + num, den);
    }
    bool Digits(long long& out) {
        const size_t start = at_;
        out = 0;
        while (at_ < text_.size() && text_[at_] >= L'0' && text_[at_] <= L'9')
            out = out * 10 + (text_[at_++] - L'0');
        // Without a digit this fails, so ".5" and "2." are malformed.
        return at_ > start;
    }

    std::wstring text_;
    size_t at_ = 0;
    bool negativeFails_;
    bool ok_ = true;
};
