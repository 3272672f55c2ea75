#pragma once
// The expression tree of a formula or rational problem (inside the rule library; the cell
// templates of FormulaTemplete.h draw it, tests build it without painting). The question and
// the answer are parsed together: the answer gives the structure, the brackets and the values;
// a value whose text differs in the question is a blank, which shows the question's text with
// the question and the value with the answer, both in the answer colour.
//
// Building from (question, answer):
// 1. Blanks and fully enclosing bracket pairs are taken off both texts; the pair taken off the
//    answer becomes the node's opener and closer.
// 2. The answer is split at its main operator (SplitAtMainOperator), and the question likewise
//    (a question without operator gives empty parts).
// 3. A side whose answer part holds an operator becomes a child node of the two parts; else its
//    answer part is parsed as a value (YLS::Parse: "." decimal, "&" fraction, digits integer,
//    anything else free text), and it is a blank when the question's part differs.
// Each side can be a blank, so a question with blanks on both sides of an operator shows none
// of the answer's values.
#include <memory>
#include <string>

#include "numkinds/YLS.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CDC;

struct FormulaNode {
    struct Side {
        std::unique_ptr<FormulaNode> node;  // a sub-expression, or
        YLS value;                          // the value
        bool blank = false;
        std::wstring blankText;  // the question's text at the blank
        CSize size;
    };

    std::wstring opener;  // the brackets around this sub-expression in the answer, or ""
    std::wstring closer;
    wchar_t op = 0;
    Side left;
    Side right;
    CSize size;
};

// Nesting deeper than this is not laid out (texts come from stored sheets).
constexpr int kMaxFormulaDepth = 64;

// The tree; null when the answer has no operator, a value of the answer does not parse, or the
// nesting is deeper than kMaxFormulaDepth.
std::unique_ptr<FormulaNode> BuildFormulaTree(const std::wstring& question,
                                              const std::wstring& answer);

// The sizes of every node and side in the context's selected font: a side is as large as its
// child or value, and on a blank at least as wide as the blank's text; a node is as wide as its
// brackets, operator and sides together and as tall as the tallest of them. The number kinds
// may throw their integers.
void MeasureFormulaTree(CDC& dc, FormulaNode& node);

// Draws a measured tree in the rectangle: brackets at its edges, the left side from the left,
// the right side ending at the right, the operator centred between them; blanks in the answer
// colour (the question's text when the question is shown, else the value), the rest in the
// context's text colour. The number kinds may throw their integers.
void DrawFormulaTree(CDC& dc, const FormulaNode& node, const CRect& rect, COLORREF answerColor,
                     bool showQuestion);
