#pragma once
// Test oracles for integer problem texts, written apart from the code under test: a parser and
// exact evaluator of one-line expressions with brackets, the bracket rule, a digit-filter
// check, and brute-force counters of the fillings of "□" in one-line, column and long-division
// texts. They read only the texts.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oracle {

constexpr wchar_t kBox = L'\u25A1';
constexpr wchar_t kAdd = L'\uFF0B';
constexpr wchar_t kSub = L'\uFF0D';
constexpr wchar_t kMul = L'\u00D7';
constexpr wchar_t kDiv = L'\u00F7';
constexpr wchar_t kEq = L'\uFF1D';

inline bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// ---- one-line expressions

struct Node {
    bool leaf = true;
    int64_t value = 0;
    wchar_t op = 0;
    int bracket = 0;  // 0 none, 1 ( ), 2 [ ], 3 { }, 4 〖 〗
    std::unique_ptr<Node> left, right;
};

inline int ClassOf(wchar_t op) {
    return op == kAdd || op == kSub ? 1 : 2;
}

class Parser {
public:
    explicit Parser(const std::wstring& text) : s_(text) {}

    // The whole text as one expression; null when it does not parse.
    std::unique_ptr<Node> Parse() {
        auto node = Expr();
        if (!ok_ || i_ != s_.size())
            return nullptr;
        return node;
    }

private:
    static int OpenLevel(wchar_t c) {
        switch (c) {
            case L'(':
                return 1;
            case L'[':
                return 2;
            case L'{':
                return 3;
            case L'\u3016':
                return 4;
            default:
                return 0;
        }
    }
    static wchar_t Close(int level) {
        const wchar_t closes[] = {0, L')', L']', L'}', L'\u3017'};
        return closes[level];
    }
    std::unique_ptr<Node> Expr() {
        auto left = Term();
        while (ok_ && i_ < s_.size() && (s_[i_] == kAdd || s_[i_] == kSub)) {
            auto node = std::make_unique<Node>();
            node->leaf = false;
            node->op = s_[i_++];
            node->left = std::move(left);
            node->right = Term();
            left = std::move(node);
        }
        return left;
    }
    std::unique_ptr<Node> Term() {
        auto left = Factor();
        while (ok_ && i_ < s_.size() && (s_[i_] == kMul || s_[i_] == kDiv)) {
            auto node = std::make_unique<Node>();
            node->leaf = false;
            node->op = s_[i_++];
            node->left = std::move(left);
            node->right = Factor();
            left = std::move(node);
        }
        return left;
    }
    std::unique_ptr<Node> Factor() {
        if (i_ >= s_.size()) {
            ok_ = false;
            return std::make_unique<Node>();
        }
        if (const int level = OpenLevel(s_[i_])) {
            ++i_;
            auto inner = Expr();
            if (i_ >= s_.size() || s_[i_] != Close(level)) {
                ok_ = false;
                return std::make_unique<Node>();
            }
            ++i_;
            inner->bracket = level;
            return inner;
        }
        auto leaf = std::make_unique<Node>();
        const size_t start = i_;
        while (i_ < s_.size() && IsDigit(s_[i_]) && i_ - start < 15)
            leaf->value = leaf->value * 10 + (s_[i_++] - L'0');
        if (i_ == start || (i_ - start > 1 && s_[start] == L'0'))
            ok_ = false;  // no number, or a leading zero
        return leaf;
    }

    const std::wstring& s_;
    size_t i_ = 0;
    bool ok_ = true;
};

// Exact value: every operation's value at least 0, ÷ only when exact by a divisor other
// than 0; nothing beyond 2^53.
inline std::optional<int64_t> Eval(const Node& node) {
    if (node.leaf)
        return node.value;
    const auto l = Eval(*node.left);
    const auto r = Eval(*node.right);
    if (!l || !r)
        return std::nullopt;
    int64_t v;
    switch (node.op) {
        case kAdd:
            v = *l + *r;
            break;
        case kSub:
            v = *l - *r;
            break;
        case kMul:
            if (*l != 0 && *r > (int64_t{1} << 53) / *l)
                return std::nullopt;
            v = *l * *r;
            break;
        default:
            if (*r == 0 || *l % *r != 0)
                return std::nullopt;
            v = *l / *r;
            break;
    }
    if (v < 0 || v > (int64_t{1} << 53))
        return std::nullopt;
    return v;
}

inline std::optional<int64_t> EvalText(const std::wstring& text) {
    auto node = Parser(text).Parse();
    if (!node)
        return std::nullopt;
    return Eval(*node);
}

// The largest bracket level inside a node (its own included).
inline int MaxLevel(const Node& node) {
    int level = node.bracket;
    if (!node.leaf)
        level = std::max({level, MaxLevel(*node.left), MaxLevel(*node.right)});
    return level;
}

// Whether brackets stand exactly where the precedence needs them (a left operand of a lower
// class, a right operand of a class not higher) and each is the next larger kind than the
// largest inside it; "" when they do, else what is wrong. Counts the pairs by kind.
inline std::string CheckBrackets(const Node& node, int counts[5]) {
    if (node.bracket)
        ++counts[node.bracket];
    if (node.leaf)
        return node.bracket ? "a bracketed number" : "";
    for (int side = 0; side < 2; ++side) {
        const Node& child = side == 0 ? *node.left : *node.right;
        if (!child.leaf) {
            const bool needed = side == 0 ? ClassOf(child.op) < ClassOf(node.op)
                                          : ClassOf(child.op) <= ClassOf(node.op);
            if (needed != (child.bracket != 0))
                return needed ? "a missing bracket" : "a bracket too many";
            if (child.bracket) {
                const int inside = std::max(MaxLevel(*child.left), MaxLevel(*child.right));
                if (child.bracket != std::min(inside + 1, 4))
                    return "a bracket of the wrong kind";
            }
        }
        const std::string why = CheckBrackets(child, counts);
        if (!why.empty())
            return why;
    }
    return "";
}

// A digit filter "place_mask;..." read the way the rule texts mean it: the digit `place`
// places from the units must be one the mask allows.
inline bool PassesFilter(int64_t value, const std::string& filter) {
    size_t at = 0;
    while (at < filter.size()) {
        const size_t bar = filter.find('_', at);
        const size_t end = filter.find(';', at);
        if (bar == std::string::npos || end == std::string::npos || bar > end)
            return true;
        const int place = std::stoi(filter.substr(at, bar - at));
        const int mask = std::stoi(filter.substr(bar + 1, end - bar - 1));
        int64_t v = value;
        for (int i = 0; i < place; ++i)
            v /= 10;
        if (!((mask >> (v % 10)) & 1))
            return false;
        at = end + 1;
    }
    return true;
}

// ---- fillings of "□"

// Every filling of the boxes of a text with digits, a box that leads a number of two or more
// characters never 0; `test` tells whether a filled text counts. Counted up to cap.
inline int CountFillings(const std::wstring& text, int cap,
                         const std::function<bool(const std::wstring&)>& test) {
    std::vector<size_t> boxes;
    std::vector<int> low;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kBox)
            continue;
        const bool starts = i == 0 || !(IsDigit(text[i - 1]) || text[i - 1] == kBox);
        const bool more = i + 1 < text.size() && (IsDigit(text[i + 1]) || text[i + 1] == kBox);
        boxes.push_back(i);
        low.push_back(starts && more ? 1 : 0);
    }
    std::wstring filled = text;
    std::vector<int> digit(low);
    int count = 0;
    for (;;) {
        for (size_t k = 0; k < boxes.size(); ++k)
            filled[boxes[k]] = static_cast<wchar_t>(L'0' + digit[k]);
        if (test(filled) && ++count >= cap)
            return count;
        size_t k = 0;
        for (; k < boxes.size(); ++k) {
            if (++digit[k] <= 9)
                break;
            digit[k] = low[k];
        }
        if (k == boxes.size())
            return count;
    }
}

// A one-line problem "expression＝result" holds.
inline bool LineHolds(const std::wstring& text) {
    const size_t eq = text.find(kEq);
    if (eq == std::wstring::npos)
        return false;
    const auto left = EvalText(text.substr(0, eq));
    const auto right = EvalText(text.substr(eq + 1));
    return left && right && *left == *right;
}

// A column text holds: a chain "a op b[_partials]_result op c ..." without brackets, where
// each result is the chain so far and a multiplication by a number with two or more non-zero
// digits lists the partial products of those digits, units first, each followed by "$"
// (place + 1) times.
inline bool ColumnHolds(const std::wstring& text) {
    size_t i = 0;
    auto number = [&](int64_t& out) {
        const size_t start = i;
        out = 0;
        while (i < text.size() && IsDigit(text[i]) && i - start < 15)
            out = out * 10 + (text[i++] - L'0');
        return i > start && !(i - start > 1 && text[start] == L'0');
    };
    int64_t acc;
    if (!number(acc))
        return false;
    if (i == text.size())
        return false;
    while (i < text.size()) {
        const wchar_t op = text[i++];
        if (i >= text.size() || text[i++] != L' ')
            return false;
        int64_t operand;
        if (!number(operand) || i >= text.size() || text[i++] != L'_')
            return false;
        std::vector<std::pair<int64_t, int>> partials;
        int64_t result;
        if (!number(result))
            return false;
        while (i < text.size() && text[i] == L'$') {
            int marks = 0;
            while (i < text.size() && text[i] == L'$') {
                ++marks;
                ++i;
            }
            partials.push_back({result, marks - 1});
            if (i < text.size() && text[i] == L'_') {
                ++i;
                if (!number(result))
                    return false;
                break;
            }
            if (!number(result))
                return false;
        }
        std::vector<std::pair<int64_t, int>> expected;
        if (op == kMul) {
            int place = 0;
            for (int64_t m = operand; m > 0; m /= 10, ++place) {
                if (m % 10)
                    expected.push_back({acc * (m % 10), place});
            }
            if (expected.size() < 2)
                expected.clear();
        }
        if (partials != expected)
            return false;
        Node n;
        n.leaf = false;
        n.op = op;
        n.left = std::make_unique<Node>();
        n.left->value = acc;
        n.right = std::make_unique<Node>();
        n.right->value = operand;
        const auto v = Eval(n);
        if (!v || *v != result)
            return false;
        acc = result;
    }
    return true;
}

// The long division of dividend ÷ divisor written the school way: the product of each
// non-zero quotient digit under the part of the dividend it is taken from, and before each
// product after the first the part it is taken from (after a line); then a line and the
// remainder: 0 under the last digit of the quotient that is not a trailing zero, any other
// remainder at the units. "$" counts a row's distance from the right edge + 1.
inline std::wstring SchoolDivision(int64_t dividend, int64_t divisor) {
    const int64_t q = dividend / divisor;
    std::wstring text = std::to_wstring(dividend) + kDiv + std::to_wstring(divisor) + kEq +
                        std::to_wstring(q) + L"&";
    int places = 0;
    for (int64_t t = q; t >= 10; t /= 10)
        ++places;
    int64_t pow = 1;
    for (int k = 0; k < places; ++k)
        pow *= 10;
    bool first = true;
    int lastPlace = 0;
    for (int p = places; p >= 0; --p, pow /= 10) {
        const int64_t digit = (q / pow) % 10;
        if (digit == 0)
            continue;
        const int64_t part = dividend / pow - divisor * (q / pow / 10) * 10;
        const std::wstring marks(static_cast<size_t>(p) + 1, L'$');
        if (!first)
            text += L"_" + std::to_wstring(part) + marks;
        text += std::to_wstring(divisor * digit) + marks;
        first = false;
        lastPlace = p;
    }
    const int64_t remainder = dividend - divisor * q;
    if (remainder != 0)
        return text + L"_" + std::to_wstring(remainder) + L"$";
    return text + L"_0" + std::wstring(static_cast<size_t>(lastPlace) + 1, L'$');
}

// A long-division text holds: its head reads dividend ÷ divisor ＝ quotient with no
// remainder and the whole text is that division written the school way.
inline bool DivisionHolds(const std::wstring& text) {
    const size_t div = text.find(kDiv);
    const size_t eq = text.find(kEq);
    const size_t amp = text.find(L'&');
    if (div == std::wstring::npos || eq == std::wstring::npos || amp == std::wstring::npos)
        return false;
    const auto dividend = EvalText(text.substr(0, div));
    const auto divisor = EvalText(text.substr(div + 1, eq - div - 1));
    const auto quotient = EvalText(text.substr(eq + 1, amp - eq - 1));
    if (!dividend || !divisor || !quotient || *divisor == 0 || *quotient == 0 ||
        *dividend != *divisor * *quotient)
        return false;
    return text == SchoolDivision(*dividend, *divisor);
}

// A long-division text with a remainder holds: its head reads dividend ÷ divisor ＝ quotient
// (at least 1) with a remainder from 0 to divisor - 1, and the whole text is that division
// written the school way.
inline bool RemainderDivisionHolds(const std::wstring& text) {
    const size_t div = text.find(kDiv);
    const size_t eq = text.find(kEq);
    const size_t amp = text.find(L'&');
    if (div == std::wstring::npos || eq == std::wstring::npos || amp == std::wstring::npos)
        return false;
    const auto dividend = EvalText(text.substr(0, div));
    const auto divisor = EvalText(text.substr(div + 1, eq - div - 1));
    const auto quotient = EvalText(text.substr(eq + 1, amp - eq - 1));
    if (!dividend || !divisor || !quotient || *divisor == 0 || *quotient == 0)
        return false;
    const int64_t remainder = *dividend - *divisor * *quotient;
    if (remainder < 0 || remainder >= *divisor)
        return false;
    return text == SchoolDivision(*dividend, *divisor);
}

}  // namespace oracle
