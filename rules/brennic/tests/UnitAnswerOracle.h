#pragma once
// An exact reading of unit conversion answers, written apart from the engine: it parses the
// answer text itself, converts every term to base units with exact rationals and checks the
// equation, every value against its unit's range, and the units of a combined quantity (a
// term of two or more units) against [1, ratio − 1] to the next larger unit of their series.
//
// Series are described by plain tables (name, rate as numerator / denominator, range); the
// oracle works out the combined ranges from them, as a unit set synchronised with its rows
// gives them: the configured range cut to [1, q − 1], q the ratio to the next larger unit (a
// unit of equal rate passed over), or [1, q − 1] itself when the two do not meet; the largest
// unit keeps its range.
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace unit_oracle {

struct Rational {
    __int128 n = 0, d = 1;
    static Rational Make(__int128 n, __int128 d) {
        if (d < 0)
            n = -n, d = -d;
        __int128 a = n < 0 ? -n : n, b = d;
        while (b != 0) {
            const __int128 t = a % b;
            a = b;
            b = t;
        }
        return a == 0 ? Rational{0, 1} : Rational{n / a, d / a};
    }
    Rational operator+(const Rational& o) const { return Make(n * o.d + o.n * d, d * o.d); }
    Rational operator-(const Rational& o) const { return Make(n * o.d - o.n * d, d * o.d); }
    Rational operator*(const Rational& o) const { return Make(n * o.n, d * o.d); }
    bool operator==(const Rational& o) const { return n == o.n && d == o.d; }
    bool operator<(const Rational& o) const { return n * o.d < o.n * d; }
};

struct UnitDef {
    std::wstring name;
    Rational rate;
    long long from, to;
};

// Series name -> its units (any order).
using Series = std::map<std::wstring, std::vector<UnitDef>>;

inline std::optional<long long> Digits(const std::wstring& s) {
    if (s.empty() || s.size() > 15)
        return std::nullopt;
    long long v = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        v = v * 10 + (c - L'0');
    }
    return v;
}

// "12", "0.25" or "1&1/4".
inline std::optional<Rational> ReadNumber(const std::wstring& s) {
    if (const auto amp = s.find(L'&'); amp != std::wstring::npos) {
        const auto slash = s.find(L'/', amp);
        if (slash == std::wstring::npos)
            return std::nullopt;
        const auto w = Digits(s.substr(0, amp));
        const auto n = Digits(s.substr(amp + 1, slash - amp - 1));
        const auto d = Digits(s.substr(slash + 1));
        if (!w || !n || !d || *d == 0)
            return std::nullopt;
        return Rational::Make(static_cast<__int128>(*w) * *d + *n, *d);
    }
    if (const auto dot = s.find(L'.'); dot != std::wstring::npos) {
        const auto w = Digits(s.substr(0, dot));
        const std::wstring frac = s.substr(dot + 1);
        const auto f = Digits(frac);
        if (!w || !f)
            return std::nullopt;
        __int128 p = 1;
        for (size_t i = 0; i < frac.size(); ++i)
            p *= 10;
        return Rational::Make(*w * p + *f, p);
    }
    if (const auto v = Digits(s))
        return Rational::Make(*v, 1);
    return std::nullopt;
}

// The range a unit of the series may carry in a term of `count` units.
inline std::optional<std::pair<long long, long long>> RangeOf(const std::vector<UnitDef>& units,
                                                              const std::wstring& name,
                                                              size_t count) {
    const auto it =
        std::find_if(units.begin(), units.end(), [&](const UnitDef& u) { return u.name == name; });
    if (it == units.end())
        return std::nullopt;
    if (count < 2)
        return std::make_pair(it->from, it->to);
    // The next larger rate.
    std::optional<Rational> next;
    for (const UnitDef& u : units)
        if (it->rate < u.rate && (!next || u.rate < *next))
            next = u.rate;
    if (!next)
        return std::make_pair(it->from, it->to);
    const Rational ratio = Rational::Make(next->n * it->rate.d, next->d * it->rate.n);
    const long long q = static_cast<long long>((ratio.n + ratio.d - 1) / ratio.d);
    const long long from = std::max(it->from, 1LL), to = std::min(it->to, q - 1);
    if (from > to)
        return std::make_pair(1LL, q - 1);
    return std::make_pair(from, to);
}

// One term "series#[v@u]|[v@u]|": its amount in base units, or why it is wrong.
inline std::optional<Rational> ReadTerm(const std::wstring& s, const Series& series,
                                        std::string& why) {
    const auto hash = s.find(L'#');
    if (hash == std::wstring::npos) {
        why = "no series name";
        return std::nullopt;
    }
    const auto found = series.find(s.substr(0, hash));
    if (found == series.end()) {
        why = "unknown series";
        return std::nullopt;
    }
    std::vector<std::pair<Rational, std::wstring>> units;
    size_t at = hash + 1;
    while (at < s.size()) {
        const auto close = s.find(L"]|", at);
        if (s[at] != L'[' || close == std::wstring::npos) {
            why = "unreadable unit";
            return std::nullopt;
        }
        const std::wstring unit = s.substr(at + 1, close - at - 1);
        const auto sign = unit.find(L'@');
        const auto v = sign == std::wstring::npos ? std::nullopt : ReadNumber(unit.substr(0, sign));
        if (!v) {
            why = "unreadable value";
            return std::nullopt;
        }
        units.emplace_back(*v, unit.substr(sign + 1));
        at = close + 2;
    }
    if (units.empty()) {
        why = "a term without units";
        return std::nullopt;
    }
    Rational total;
    std::vector<std::wstring> names;
    for (const auto& [v, name] : units) {
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            why = "a unit twice in one term";
            return std::nullopt;
        }
        names.push_back(name);
        const auto range = RangeOf(found->second, name, units.size());
        if (!range) {
            why = "unknown unit";
            return std::nullopt;
        }
        if (v.d != 1 || v.n < range->first || v.n > range->second) {
            why = "value outside its unit's range";
            return std::nullopt;
        }
        const auto def = std::find_if(found->second.begin(), found->second.end(),
                                      [&](const UnitDef& u) { return u.name == name; });
        total = total + v * def->rate;
    }
    return total;
}

// Checks one answer: "" or what is wrong.
inline std::string CheckAnswer(const std::wstring& answer, const Series& series) {
    const auto eq = answer.find(L'\uFF1D');
    if (eq == std::wstring::npos || answer.find(L'\uFF1D', eq + 1) != std::wstring::npos)
        return "not one equals sign";
    std::string why;
    auto side = [&](const std::wstring& text) -> std::optional<Rational> {
        size_t op = std::wstring::npos;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == L'\uFF0B' || text[i] == L'\uFF0D') {
                op = i;
                break;
            }
        const auto first = ReadTerm(text.substr(0, op), series, why);
        if (!first || op == std::wstring::npos)
            return first;
        const auto second = ReadTerm(text.substr(op + 1), series, why);
        if (!second)
            return std::nullopt;
        return text[op] == L'\uFF0B' ? *first + *second : *first - *second;
    };
    const auto left = side(answer.substr(0, eq));
    if (!left)
        return why;
    const auto right = side(answer.substr(eq + 1));
    if (!right)
        return why;
    if (!(Rational{} < *left) || !(Rational{} < *right))
        return "a side that is not positive";
    return *left == *right ? "" : "sides differ";
}

}  // namespace unit_oracle
