#pragma once
// ZZSExpr: one filled integer expression as a value: its operations, its plain operands and
// the value of every operation, detached from the tree that generated it. Its problem text,
// duplicate key, result simplification and exact evaluation are those the integer rule shows
// and stores; the fill-in layouts (ZZSFillIn.h) read it.
//
// Problem text: a left subexpression is put in brackets when its precedence class is lower
// than the operation's, a right one unless its class is higher (so a − (b − c), a ÷ (b × c));
// the bracket kind is the next larger than the largest the enclosed text holds: ( ), [ ], { },
// 〖 〗. Numbers are written "%d", the symbols are those of gCmd (＋ － × ÷).
//
// Duplicate key: each plain operand as a piece closed by ";" with the operation's symbol on
// the side of the operation: 3＋4 gives "3＋;＋4;", (1＋2)×3 gives "1＋;＋2;×3;". Brackets do
// not enter it.
//
// Plain data: copy it freely.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rulecommon/plugin/gCmd.h"

class YouHuaSt;

class ZZSExpr {
public:
    struct Operand {
        int child = -1;     // index of the subexpression, or -1 for a plain number
        int value = 0;      // the plain number, or the subexpression's value
        int index = -1;     // a plain number's position among the plain operands, in text order
        bool shown = true;  // cleared by result simplification at the root
    };
    struct Node {
        int code = 0;  // operation code (gCmd)
        int row = -1;  // the operation row it came from
        Operand left;
        Operand right;
        int value = 0;
    };

    // Builds the expression bottom-up: each node is given its code and operands (a plain
    // number or an earlier node's index); the last node added is the root. Returns the node's
    // index. Plain operands are numbered by Finish.
    int Add(int code, int row, Operand left, Operand right, int value);
    // Numbers the plain operands in text order; call once after the last Add.
    void Finish();

    bool Empty() const { return m_nodes.empty(); }
    int Root() const { return static_cast<int>(m_nodes.size()) - 1; }
    const Node& GetNode(int i) const { return m_nodes[static_cast<size_t>(i)]; }
    const std::vector<Node>& Nodes() const { return m_nodes; }
    int GetValue() const { return m_nodes.empty() ? 0 : m_nodes.back().value; }
    // The number of plain operands.
    int OperandCount() const { return m_operands; }

    // The problem text without "＝". With operandTexts (one per plain operand, by index), those
    // texts stand for the numbers.
    std::wstring GetExprText(const std::vector<std::wstring>* operandTexts = nullptr) const;
    // The duplicate key without the result: "3＋;＋4;".
    std::wstring GetDupKey() const;

    // A copy with the result simplification switches applied (A0 x＋0, 0A 0＋x, S0 x－0, M1 x×1,
    // 1M 1×x, D1 x÷1, M0 x×0, 0M 0×x, 0D 0÷x), bottom-up: below the root an operation becomes
    // the side that stands for its value (or the number 0); at the root an operand is hidden
    // instead (and for M0, 0M, 0D the other side becomes the number 0). The value never changes.
    ZZSExpr Simplified(const YouHuaSt& youHua) const;

    // One operation computed exactly: ＋ － × without leaving the 64-bit range, ÷ only by a
    // divisor other than 0 that divides; nothing for any other code or when it cannot be done.
    static std::optional<int64_t> Apply(int code, int64_t left, int64_t right) {
        int64_t v;
        switch (code) {
            case gCmd::kAdd:
                if (__builtin_add_overflow(left, right, &v))
                    return std::nullopt;
                return v;
            case gCmd::kSub:
                if (__builtin_sub_overflow(left, right, &v))
                    return std::nullopt;
                return v;
            case gCmd::kMul:
                if (__builtin_mul_overflow(left, right, &v))
                    return std::nullopt;
                return v;
            case gCmd::kDiv:
                if (right == 0 || left % right != 0)
                    return std::nullopt;
                return left / right;
            default:
                return std::nullopt;
        }
    }

    // Recomputes every operation from its operands exactly: true when each stored value is
    // what its operation gives (÷ only when exact and by a divisor other than 0), nothing
    // overflows the int range, and no operand or value is negative.
    bool Verify() const;

private:
    Operand Simplify(int i, bool root, const YouHuaSt& youHua);
    std::wstring Text(int i, const std::vector<std::wstring>* operandTexts) const;
    std::wstring Key(int i) const;
    void Number(int i, int& next);

    std::vector<Node> m_nodes;
    int m_operands = 0;
};
