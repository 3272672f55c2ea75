/*
 * Turns a question text and its answer text into a binary tree and lays that tree out on a device
 * context. Build and BuildSide call each other down the nesting, always with the matching parts of
 * both texts, and one failed part makes the whole result null. The finished tree must go through
 * MeasureFormulaTree before DrawFormulaTree, because drawing places the sides by the sizes that
 * measuring stored in them, and both need the same font selected.
 */
#include "rulecommon/ostrel/FormulaTree.h"

#include <algorithm>

#include "numdraw/DrawCentered.h"
#include "numdraw/KindDraw.h"
#include "page/paint/CDC.h"
#include "rulecommon/ostrel/OperatorText.h"

namespace {

std::wstring Trim(const std::wstring& text) {
    const wchar_t* const blanks = L" \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::unique_ptr<FormulaNode> Build(const std::wstring& question, const std::wstring& answer,
                                   int depth);

bool BuildSide(const std::wstring& question, const std::wstring& answer, int depth,
               FormulaNode::Side& side) {
    // The answer alone decides between a child node and a value. For the question "( )＋3" and the
    // answer "5＋3" the left parts are "( )" and "5": the value is 5, and since the texts differ it
    // becomes a blank showing "( )".
    if (HasOperator(answer)) {
        side.node = Build(question, answer, depth + 1);
        return side.node != nullptr;
    }
    if (!side.value.Parse(answer))
        return false;
    if (Trim(question) != Trim(answer)) {
        side.blank = true;
        side.blankText = Trim(question);
    }
    return true;
}

std::unique_ptr<FormulaNode> Build(const std::wstring& question, const std::wstring& answer,
                                   int depth) {
    // The root has depth 0, so depths 0 to 64 are built and a node at 65 ends the build. This
    // bounds the recursion here and in measuring and drawing.
    if (depth > kMaxFormulaDepth)
        return nullptr;
    auto node = std::make_unique<FormulaNode>();
    std::wstring opener, closer;
    const std::wstring q = StripOuterBrackets(question, opener, closer);
    const std::wstring a = StripOuterBrackets(answer, node->opener, node->closer);
    std::wstring answerLeft, answerRight, questionLeft, questionRight;
    if (!SplitAtMainOperator(a, node->op, answerLeft, answerRight))
        return nullptr;
    wchar_t questionOp = 0;
    // A question that cannot be split does not fail the build. Its parts stay empty, so a value
    // whose answer text is not empty becomes a blank without text.
    SplitAtMainOperator(q, questionOp, questionLeft, questionRight);
    if (!BuildSide(questionLeft, answerLeft, depth, node->left) ||
        !BuildSide(questionRight, answerRight, depth, node->right))
        return nullptr;
    return node;
}

CSize Extent(const CDC& dc, const std::wstring& text) {
    return text.empty() ? CSize{} : dc.GetTextExtent(text);
}

void MeasureSide(CDC& dc, FormulaNode::Side& side) {
    if (side.node) {
        MeasureFormulaTree(dc, *side.node);
        side.size = side.node->size;
        return;
    }
    // The value is measured even if the question's text will be drawn, and the larger extent wins,
    // so question and answer share one layout. A value 12 wide with a blank text 20 wide takes 20.
    side.size = YLSDraw(side.value).GetTextSize(dc);
    if (side.blank) {
        const CSize text = Extent(dc, side.blankText);
        side.size.cx = std::max(side.size.cx, text.cx);
        side.size.cy = std::max(side.size.cy, text.cy);
    }
}

void DrawSide(CDC& dc, const FormulaNode::Side& side, const CRect& rect, COLORREF answerColor,
              bool showQuestion) {
    if (side.node) {
        DrawFormulaTree(dc, *side.node, rect, answerColor, showQuestion);
        return;
    }
    const YLSDraw value(side.value);
    if (!side.blank) {
        value.Draw(dc, rect.left, rect.top, rect.right, rect.bottom);
        return;
    }
    // The old colour is put back below, because the operators and the values that are not blanks
    // are drawn in whatever colour the context holds.
    const COLORREF old = dc.SetTextColor(answerColor);
    if (showQuestion)
        DrawTextCentered(side.blankText, rect, &dc);
    else
        value.Draw(dc, rect.left, rect.top, rect.right, rect.bottom);
    dc.SetTextColor(old);
}

}  // namespace

std::unique_ptr<FormulaNode> BuildFormulaTree(const std::wstring& question,
                                              const std::wstring& answer) {
    return Build(question, answer, 0);
}

void MeasureFormulaTree(CDC& dc, FormulaNode& node) {
    // Both sides come first, since the node's size is summed from theirs: an opener of 5, sides of
    // 20 and 15, an operator of 10 and a closer of 5 give 55.
    MeasureSide(dc, node.left);
    MeasureSide(dc, node.right);
    const CSize op = Extent(dc, std::wstring(1, node.op));
    const CSize opener = Extent(dc, node.opener);
    const CSize closer = Extent(dc, node.closer);
    node.size.cx = opener.cx + node.left.size.cx + op.cx + node.right.size.cx + closer.cx;
    node.size.cy = std::max({op.cy, node.left.size.cy, node.right.size.cy, opener.cy, closer.cy});
}

void DrawFormulaTree(CDC& dc, const FormulaNode& node, const CRect& rect, COLORREF answerColor,
                     bool showQuestion) {
    int left = rect.left, right = rect.right;
    if (!node.opener.empty()) {
        const int width = Extent(dc, node.opener).cx;
        DrawTextCentered(node.opener, {left, rect.top, left + width, rect.bottom}, &dc);
        left += width;
    }
    if (!node.closer.empty()) {
        const int width = Extent(dc, node.closer).cx;
        DrawTextCentered(node.closer, {right - width, rect.top, right, rect.bottom}, &dc);
        right -= width;
    }
    // Spare width ends up around the operator. With the rectangle 0 to 80, brackets 5 wide and
    // sides of 20 and 15, the left side takes 5 to 25, the right side 60 to 75, and the operator
    // is centred in 25 to 60.
    const int leftEnd = left + node.left.size.cx;
    const int rightStart = right - node.right.size.cx;
    DrawSide(dc, node.left, {left, rect.top, leftEnd, rect.bottom}, answerColor, showQuestion);
    DrawSide(dc, node.right, {rightStart, rect.top, right, rect.bottom}, answerColor, showQuestion);
    DrawTextCentered(std::wstring(1, node.op), {leftEnd, rect.top, rightStart, rect.bottom}, &dc);
}
