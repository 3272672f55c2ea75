#pragma once
// Builds expression values for tests: E(3) + E(4) * E(5) style trees whose values are
// computed exactly, turned into a ZZSExpr.
#include <memory>

#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/ZZSExpr.h"

struct E {
    E(int v) : value(v) {}  // NOLINT: a number is an expression
    E(int c, const E& l, const E& r)
        : code(c), left(std::make_shared<E>(l)), right(std::make_shared<E>(r)) {
        const long long a = l.value, b = r.value;
        switch (c) {
            case gCmd::kAdd:
                value = static_cast<int>(a + b);
                break;
            case gCmd::kSub:
                value = static_cast<int>(a - b);
                break;
            case gCmd::kMul:
                value = static_cast<int>(a * b);
                break;
            default:
                value = b ? static_cast<int>(a / b) : 0;
                break;
        }
    }
    int code = 0;  // 0: a number
    int value = 0;
    std::shared_ptr<E> left, right;
};

inline E operator+(const E& l, const E& r) {
    return E(gCmd::kAdd, l, r);
}
inline E operator-(const E& l, const E& r) {
    return E(gCmd::kSub, l, r);
}
inline E operator*(const E& l, const E& r) {
    return E(gCmd::kMul, l, r);
}
inline E operator/(const E& l, const E& r) {
    return E(gCmd::kDiv, l, r);
}

inline ZZSExpr::Operand AddTo(ZZSExpr& expr, const E& e) {
    ZZSExpr::Operand operand;
    operand.value = e.value;
    if (e.code == 0)
        return operand;
    const ZZSExpr::Operand l = AddTo(expr, *e.left);
    const ZZSExpr::Operand r = AddTo(expr, *e.right);
    operand.child = expr.Add(e.code, 0, l, r, e.value);
    return operand;
}

// The expression of an operation (a plain number alone is no expression).
inline ZZSExpr ToExpr(const E& e) {
    ZZSExpr expr;
    AddTo(expr, e);
    expr.Finish();
    return expr;
}
