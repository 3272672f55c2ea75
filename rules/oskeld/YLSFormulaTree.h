#pragma once
// YLSFormulaTree: the expression tree of a formula as typed (with its ＝), one node per
// operation, a leaf per letter or constant. It evaluates a problem in full with every
// intermediate value checked, and renders the question, the answer and the key text.
//
// Rendering (flag q: question or answer): a node hidden by « » shows a blank in the question
// and its value in the answer; a left child is bracketed when its class is lower than the
// node's, a right child when it is not higher (A－(B＋C)); the last plain operand on the right
// shows a blank in the question: "  " after ＝, else "__". Key text: "3＋;＋4;＝7;".
#include <memory>
#include <string>

#include "numkinds/YLS.h"
#include "numkinds/YouHuaSt.h"
#include "rules/oskeld/FormulaTerms.h"

// The letters' values as shown (index letter − 'A').
using ShownValues = std::array<YLS, 8>;

class YLSFormulaTree {
public:
    // Null for a text with a leaf that is neither a letter A to H nor a constant.
    static std::unique_ptr<YLSFormulaTree> Build(const std::wstring& text);

    // Computes every node from the values: false when an intermediate value is negative, a
    // divisor is 0, or the two sides of a relation differ. Number-kind integers pass out.
    bool Evaluate(const LetterValues& values);
    // After Evaluate.
    std::wstring Text(const ShownValues& shown, bool question) const;
    std::wstring Key(const ShownValues& shown) const;

    // The result options applied once to an accepted tree, from the root: with "PX" a ＋ node,
    // with "MX" a × node swaps its operands when a draw of one half succeeds (a node hidden by
    // « » stays as it is); every constant takes YLS::ApplyYouHua. Number-kind integers pass out.
    void ApplyOptions(const YouHuaSt& options);

    // The value of an exact result as shown: an integer when whole, else the lowest fraction.
    static YLS Shown(const FengShu& f);

private:
    bool IsLeaf() const { return m_op == 0; }
    int Class() const;
    std::wstring LeafText(const ShownValues& shown) const;
    std::wstring Render(const ShownValues& shown, bool question, wchar_t parentOp) const;

    wchar_t m_op = 0;       // ＝ ＋ － × ÷, 0 for a leaf
    bool m_hidden = false;  // the node's text was enclosed in « »
    wchar_t m_letter = 0;   // a letter leaf's letter
    YLS m_constant;         // a constant leaf's value
    FengShu m_value;        // the last evaluation's value
    std::unique_ptr<YLSFormulaTree> m_left, m_right;
};
