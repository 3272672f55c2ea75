#pragma once
// YLSFormulaTree: the expression tree of a formula as typed (with its ＝), one node per
// operation, a leaf per letter or constant. It evaluates a problem in full with every
// intermediate value checked, and renders the question, the answer and the key text.
//
// Rendering (flag q: question or answer): a node hidden by « » shows a blank in the question
// and its value in the answer; a left child is bracketed when its class is lower than the
// node's, a right child when it is not higher (A－(B＋C)); the last plain operand on the right
// shows a blank in the question: "  " after ＝, else "__". Key text: "3＋;＋4;＝7;".
//
// Range propagation (NarrowSpans): a pass from the leaves up gives every node the span its
// operands allow (arithmetic results non-negative and within what an exact value holds, a
// relation ＝ the common part of its sides); a pass from the root down then narrows each
// operand to what the node's span leaves it, and a letter's span with it: a product or
// quotient that is not 0 has no factor 0, and a divisor is never 0, so their whole operands
// start from 1. A dependent letter's span passes through the tree of its relation.
#include <array>
#include <memory>
#include <string>

#include "numkinds/YLS.h"
#include "numkinds/YouHuaSt.h"
#include "rules/oskeld/core/FormulaSpan.h"
#include "rules/oskeld/core/FormulaTerms.h"

// The letters' values as shown (index letter − 'A').
using ShownValues = std::array<YLS, 8>;

class YLSFormulaTree;

// The search's knowledge of the letters: each letter's current span and, for a dependent
// letter, the tree of its relation (not owned; the relations must not form a cycle).
struct SpanContext {
    std::array<Span, 8> spans{};
    std::array<YLSFormulaTree*, 8> relations{};
};

class YLSFormulaTree {
public:
    enum class Partial { kOk, kUndetermined, kFail };

    // Null for a text with a leaf that is neither a letter A to H nor a constant.
    static std::unique_ptr<YLSFormulaTree> Build(const std::wstring& text);

    // Computes every node from the values: false when an intermediate value is negative, a
    // divisor is 0, or the two sides of a relation differ. Number-kind integers pass out.
    bool Evaluate(const LetterValues& values);
    // The same with only the letters whose bit (1 << (letter − 'A')) is set in assigned: fail
    // as soon as a determined intermediate value is negative, a divisor is 0 or the two
    // determined sides of ＝ differ; undetermined when a letter is missing. Number-kind
    // integers pass out.
    Partial EvaluatePartial(const LetterValues& values, unsigned assigned);
    // One pass up and one pass down over the tree, narrowing the context's spans: false when
    // a span empties (no value of the letters can satisfy the tree then).
    bool NarrowSpans(SpanContext& ctx);

    // After Evaluate.
    std::wstring Text(const ShownValues& shown, bool question) const;
    std::wstring Key(const ShownValues& shown) const;

    // After Evaluate: a copy with the result options applied, node by node from the root.
    // A part hidden by « » becomes one value (its value in the values' number forms) that the
    // question blanks. Otherwise, each on a draw of one half: "PX" swaps the operands of ＋,
    // "MX" those of ×; "SX" regroups (A－B)－C as A－(B＋C) and back, "DX" (A÷B)÷C as
    // A÷(B×C) and back. The children follow; every constant takes YLS::ApplyYouHua (the
    // letters' values are taken from shown, already shaped). Then a node with a plain operand
    // is replaced: "0A" 0＋a, "1M" 1×a by a; "0M" 0×a, "0D" 0÷a by 0; else "A0" a＋0, "S0"
    // a－0, "M1" a×1, "D1" a÷1 by a; "M0" a×0 by 0. A hidden part is never removed that
    // way, nor the root. Number-kind integers pass out.
    std::unique_ptr<YLSFormulaTree> Shaped(const YouHuaSt& options, const ShownValues& shown) const;
    std::unique_ptr<YLSFormulaTree> Clone() const;

    // The value of an exact result as shown: an integer when whole, else the lowest fraction.
    static YLS Shown(const FengShu& f);

private:
    bool IsLeaf() const { return m_op == 0; }
    int Class() const;
    std::wstring LeafText(const ShownValues& shown) const;
    std::wstring Render(const ShownValues& shown, bool question, wchar_t parentOp) const;
    bool IsArithmetic() const;
    // exact: the node is evaluated with the number kinds' checked arithmetic when a problem
    // is made (the formula's nodes, not a relation's, whose value comes from its term form),
    // so a value past what they hold is refused there and need not be walked to.
    bool BottomUp(SpanContext& ctx, bool exact);
    // nonZero: the node's value is known not to be 0.
    bool TopDown(SpanContext& ctx, const Span& allowed, bool nonZero = false);
    // A plain operand's value as shown; false for a node or a hidden part.
    bool PlainValue(const ShownValues& shown, YLS& out) const;
    static std::unique_ptr<YLSFormulaTree> Shape(std::unique_ptr<YLSFormulaTree> node,
                                                 const YouHuaSt& options, const ShownValues& shown,
                                                 bool root);

    wchar_t m_op = 0;       // ＝ ＋ － × ÷, 0 for a leaf
    bool m_hidden = false;  // the node's text was enclosed in « »
    wchar_t m_letter = 0;   // a letter leaf's letter
    YLS m_constant;         // a constant leaf's value
    // A constant leaf's value as a fraction (in m_value) and its span, worked out once when it
    // converts; the search reads them instead of converting on every pass.
    bool m_constantReady = false;
    Span m_constantSpan;
    FengShu m_value;  // the last evaluation's value
    Span m_span;      // the last range pass's span
    std::unique_ptr<YLSFormulaTree> m_left, m_right;
};
