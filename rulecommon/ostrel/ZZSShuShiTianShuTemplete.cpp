// "ZZSShuShiTianShuTemplete": a column calculation or a long division with digits to fill in,
// one character per cell of the extent of "□".
#include <algorithm>
#include <vector>

#include "numdraw/DrawCentered.h"
#include "page/model/CellBaseData.h"
#include "page/paint/CDC.h"
#include "rulecommon/ostrel/CellPieces.h"
#include "rulecommon/ostrel/ColumnDrawing.h"
#include "rulecommon/ostrel/ColumnLayout.h"
#include "rulecommon/ostrel/ZZSTempletes.h"

namespace {

// The character that marks a digit to fill in. It is also the measure of the grid: the extent of
// this one character becomes the size of a cell.
constexpr wchar_t kBox = L'\u25A1';  // □
// A line made of this single character stands for a horizontal rule. It is drawn between two rows
// and takes no row height of its own.
const std::wstring kRuleLine = L"_";

// Everything measured and parsed for one cell, built afresh by BuildLayout for both measuring and
// drawing. The two FillDivision members are filled only when division is set; otherwise the plain
// lines are drawn.
struct FillLayout {
    std::vector<std::wstring> question;  // lines
    std::vector<std::wstring> answer;
    bool division = false;
    FillDivision questionDivision;
    FillDivision answerDivision;
    std::vector<Piece> index;
    CSize indexSize;
    CSize cell;  // the extent of "□"
    CSize size;  // of the whole text
};

// True when both texts have the same number of lines and each pair of lines has the same length.
// The drawing relies on it: line i of one text is looked up at index i of the other, and character
// positions are compared the same way.
bool SameShape(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
    }
    return true;
}

// Counts the lines that take a row of cells; rule lines are left out, matching the drawing loops,
// which do not move down after a rule.
int TextLines(const std::vector<std::wstring>& lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::wstring& l) { return l != kRuleLine; }));
}

int Length(const std::wstring& text) {
    return static_cast<int>(text.size());
}

// False when the cell cannot be laid out (it is then plain text): the question's and the
// answer's lines differ in number or length, or a division lacks its head or its rows.
bool BuildLayout(CDC* dc, CellLook& look, CellBaseData* cell, FillLayout& layout) {
    const std::wstring question = cell->GetTimu(0);
    layout.question = ParseLines(question);
    layout.answer = ParseLines(cell->GetDaan(0));
    // Checked before anything is measured, so a refusal leaves only the parsed lines in the
    // layout. A question "1□" pairs with the answer "12", but not with "123".
    if (layout.question.empty() || !SameShape(layout.question, layout.answer))
        return false;
    // The question alone decides the form, and the answer is then split in the same way.
    layout.division = question.find(L'\u00F7') != std::wstring::npos;  // ÷
    if (layout.division) {
        FillDivision& q = layout.questionDivision;
        FillDivision& a = layout.answerDivision;
        if (!SplitFillDivision(layout.question, q) || !SplitFillDivision(layout.answer, a) ||
            q.dividend.size() != a.dividend.size() || q.divisor.size() != a.divisor.size() ||
            q.quotient.size() != a.quotient.size())
            return false;
    }

    layout.index = IndexPieces(look);
    layout.indexSize = MeasurePieces(dc, look, layout.index);
    // The box must be measured with the font the characters are drawn in, so the look is selected
    // first; the saved state is put back because measuring must not change the caller's context.
    const int saved = dc->SaveDC();
    look.Select(dc, look.TextColor());
    layout.cell = dc->GetTextExtent(std::wstring(1, kBox));
    dc->RestoreDC(saved);

    int columns, rows;
    if (layout.division) {
        const FillDivision& d = layout.questionDivision;
        // The two extra columns are the cell that holds the bracket, between divisor and dividend,
        // and a free cell at the right edge. A divisor of 2 characters and a dividend of 3 give 7
        // columns.
        columns = Length(d.divisor) + Length(d.dividend) + 2;
        rows = TextLines(d.rows) + 2;  // the quotient and the dividend above the rows
    } else {
        int longest = 0;
        for (const std::wstring& line : layout.question)
            longest = std::max(longest, Length(line));
        // One free column on each side leaves room for the rule, which reaches half a cell beyond
        // the longest line. The extra row is split into half a cell above and half below. With a
        // longest line of 3 characters and 3 text lines the grid is 5 by 4 cells.
        columns = longest + 2;
        rows = TextLines(layout.question) + 1;
    }
    // The index stands to the left of the grid, so widths add up while the height is the larger of
    // the two.
    layout.size = {layout.indexSize.cx + columns * layout.cell.cx,
                   std::max(layout.indexSize.cy, rows * layout.cell.cy)};
    return true;
}

// Draws the cells' characters of a line on a grid.
class WordGrid {
public:
    WordGrid(CDC* dc, CellLook& look, CSize cell) : dc_(dc), look_(look), cell_(cell) {}

    // The line right-aligned at `right`, from its last character to its first, each centred in
    // its own cell; a box, or a character where the other text has a box, in the answer colour.
    void DrawWords(const std::wstring& line, const std::wstring& other, int right, int top) {
        const int n = Length(line);
        for (int k = 0; k < n; ++k) {
            // k counts cells from the right edge, i is the matching character index. With right at
            // 100 and cells 20 wide, the last character of "12" fills 80 to 100 and the first 60
            // to 80.
            const size_t i = static_cast<size_t>(n - 1 - k);
            const wchar_t c = line[i];
            if (c == L' ')
                continue;
            // In the answer "12" to the question "1□" the 2 is coloured as an answer, because the
            // question has a box at index 1. The size check covers a shorter other text.
            const bool blank = c == kBox || (i < other.size() && other[i] == kBox);
            dc_->SetTextColor(blank ? look_.AnswerColor() : look_.TextColor());
            const CRect box{right - (k + 1) * cell_.cx, top, right - k * cell_.cx, top + cell_.cy};
            DrawTextCentered(std::wstring(1, c), box, dc_);
        }
    }

    void Rule(int left, int right, int y) {
        DrawRuleBar(dc_, left, right, y, cell_.cy, look_.TextColor());
    }

    // Left and right edge of a line's characters right-aligned at `right` (trailing blanks
    // not counted).
    std::pair<int, int> Extent(const std::wstring& line, int right) const {
        // For a line of blanks only, npos + 1 wraps to 0, so all characters count as trailing and
        // both edges coincide. Leading blanks do count towards the width: with right at 100 and
        // cells 20 wide, "12 " gives 40 to 80.
        const size_t end = line.find_last_not_of(L' ') + 1;
        const int trailing = Length(line) - static_cast<int>(end);
        return {right - Length(line) * cell_.cx, right - trailing * cell_.cx};
    }

private:
    CDC* dc_;
    CellLook& look_;
    CSize cell_;
};

// Draws the shown text line by line, with the other text passed along only to find the boxes. The
// positions follow the margins reserved in BuildLayout.
void DrawColumn(WordGrid& grid, const FillLayout& layout, bool showQuestion, int left, int top) {
    const std::vector<std::wstring>& shown = showQuestion ? layout.question : layout.answer;
    const std::vector<std::wstring>& other = showQuestion ? layout.answer : layout.question;
    int longest = 0;
    for (const std::wstring& line : shown)
        longest = std::max(longest, Length(line));
    const CSize cell = layout.cell;
    const int right = left + (longest + 1) * cell.cx;
    int y = top + cell.cy / 2;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == kRuleLine) {
            // y is already the bottom of the row above, so the rule falls on the border between
            // two rows, and y stays as it is for the next line.
            grid.Rule(right - longest * cell.cx - cell.cx / 2, right + cell.cx / 2, y);
            continue;
        }
        grid.DrawWords(shown[i], other[i], right, y);
        y += cell.cy;
    }
}

// Lays out quotient, dividend and rows against one common right edge, so that digits of the same
// place stand in the same column; only the divisor has its own edge, one bracket cell to the left
// of the dividend.
void DrawDivision(CDC* dc, CellLook& look, WordGrid& grid, const FillLayout& layout,
                  bool showQuestion, int left, int top) {
    const FillDivision& d = showQuestion ? layout.questionDivision : layout.answerDivision;
    const FillDivision& o = showQuestion ? layout.answerDivision : layout.questionDivision;
    const CSize cell = layout.cell;
    const int divisorRight = left + Length(d.divisor) * cell.cx;
    const int right = divisorRight + (Length(d.dividend) + 1) * cell.cx;
    grid.DrawWords(d.quotient, o.quotient, right, top);
    int y = top + cell.cy;
    grid.DrawWords(d.divisor, o.divisor, divisorRight, y);
    grid.DrawWords(d.dividend, o.dividend, right, y);
    DrawDivisionBracket(dc, {divisorRight, y, divisorRight + cell.cx, y + cell.cy}, right,
                        look.TextColor());
    y += cell.cy;
    for (size_t i = 0; i < d.rows.size(); ++i) {
        if (d.rows[i] != kRuleLine) {
            grid.DrawWords(d.rows[i], o.rows[i], right, y);
            y += cell.cy;
            continue;
        }
        // A rule line spans the rows above and below it.
        int ruleLeft = right, ruleRight = left;
        // For the first row i - 1 wraps to the largest size_t and fails the range test, so only
        // the row below counts. With right at 100 and cells 20 wide, "12 " above and "34" below
        // give a rule from 40 to 100.
        for (size_t j : {i - 1, i + 1}) {
            if (j >= d.rows.size() || d.rows[j] == kRuleLine)
                continue;
            const auto [l, r] = grid.Extent(d.rows[j], right);
            ruleLeft = std::min(ruleLeft, l);
            ruleRight = std::max(ruleRight, r);
        }
        grid.Rule(ruleLeft, ruleRight, y);
    }
}

}  // namespace

ZZSShuShiTianShuTemplete::ZZSShuShiTianShuTemplete() {
    m_TempleteName = L"ZZSShuShiTianShuTemplete";
}

ZZSShuShiTianShuTemplete::ZZSShuShiTianShuTemplete(const ZZSShuShiTianShuTemplete& other) = default;
ZZSShuShiTianShuTemplete::~ZZSShuShiTianShuTemplete() = default;

// Question and answer get the same size, since their lines agree in number and length; showing the
// answer therefore does not change the space the cell needs. With a null context or cell the sizes
// are left untouched.
void ZZSShuShiTianShuTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                                 CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellLook look(cell);
    FillLayout layout;
    if (!BuildLayout(dc, look, cell, layout)) {
        CellBaseTemplete::CalculateCellRect(dc, cell, questionSize, answerSize);
        return;
    }
    questionSize = answerSize = layout.size;
}

void ZZSShuShiTianShuTemplete::DrawTextW(CDC* dc, CRect* rect, int pictureOffset,
                                         CellBaseData* cell, int selected, int current) {
    if (!dc || !rect || !cell)
        return;
    CellLook look(cell);
    look.SetHighlight(*this, dc, selected, current);
    FillLayout layout;
    // The fallback leaves before SaveDC, so no saved state stays open, and it uses the same test
    // as CalculateCellRect: a cell is drawn in the form it was measured in.
    if (!BuildLayout(dc, look, cell, layout)) {
        CellBaseTemplete::DrawTextW(dc, rect, pictureOffset, cell, selected, current);
        return;
    }
    const int saved = dc->SaveDC();
    look.FillBackground(dc, *rect);
    const CRect position = CalcTextPos(cell, rect);
    DrawPieces(dc, look, layout.index, position.left, position.top, rect->right);
    // BuildLayout restored the context after measuring, so the look is selected again here;
    // otherwise the characters might not fit the cell size taken from the box.
    look.Select(dc, look.TextColor());
    WordGrid grid(dc, look, layout.cell);
    const int left = position.left + layout.indexSize.cx;
    if (layout.division)
        DrawDivision(dc, look, grid, layout, look.ShowsQuestion(), left, position.top);
    else
        DrawColumn(grid, layout, look.ShowsQuestion(), left, position.top);
    dc->RestoreDC(saved);
}
