// The sudoku cell template: its square size, the hit test of the small cells, the one-digit
// edits and their notice, cells drawn offscreen (boxes, givens against digits to fill in, blanks
// not drawn) and a cell's puzzle loaded back as a rule text the panel takes.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "page/model/CellBaseData.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "rules/wendak/panel/SudokuDlg.h"
#include "rules/wendak/panel/SudokuTemplete.h"
#include "rules/wendak/tests/SudokuTestBus.h"

namespace {

// Checks the template that lays out, edits and draws one sudoku cell of a page, mostly without a
// panel. The fixture registers the template by name, gives a cell a question, an answer and a
// resource, and measures the cell once; hit tests and offscreen drawing then work in that
// rectangle. The resource decides whether question or answer is shown, and with it the side that
// edits reach and the digits that are drawn. The load command closes the circle by sending a rule
// text over the bus, which a real panel must accept.
const std::wstring kNotice =
    L"\u53EA\u63A5\u53D70-9\u7684\u5355\u4E2A\u5B57\u7B26\u6216\u4E3A\u7A7A";
// Far enough from the black text colour and the grey box colours that Count cannot take one for
// another.
constexpr COLORREF kAnswer = RGB(220, 0, 0);

class SudokuTempleteTest : public ::testing::Test {
protected:
    // The order matters: the cell needs its resource, template name and texts before
    // CalculateCellRect can measure it. The solution is no valid sudoku, only 81 digits: 5 in cell
    // 0 repeats the given, 3 in cell 1 fills a blank.
    SudokuTempleteTest() {
        Add2TempleteMap(&templete_);
        resource_.SetFontSize(4);  // 20 pixels
        resource_.SetTextColor(RGB(0, 0, 0));
        resource_.SetAnswerTextColor(kAnswer);
        cell_.SetCellResPtr(&resource_);
        cell_.SetCellTmpltName(L"SuDokuTemplete");
        puzzle_ = std::wstring(81, L'0');
        puzzle_[0] = L'5';
        solution_ = std::wstring(81, L'1');
        solution_[0] = L'5';
        solution_[1] = L'3';
        cell_.SetText(puzzle_, solution_);
        CDC dc;
        cell_.CalculateCellRect(&dc);
        size_ = cell_.GetCellSize();
    }
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override { SetTivolkPtr(nullptr); }

    CRect CellRect() const { return {0, 0, size_.cx, size_.cy}; }
    // GetAreaFromPos narrows the rectangle in place and returns the position, so r starts as the
    // whole cell and ends as the small one.
    CRect Small(int pos) {
        CRect r = CellRect();
        EXPECT_EQ(templete_.GetAreaFromPos(&cell_, &r, pos), pos);
        return r;
    }
    // The image has exactly the cell's size and the cell starts at (0, 0), so rectangles from
    // Small() serve directly as pixel coordinates.
    QImage Render(int selected = 0) {
        QImage image(size_.cx, size_.cy, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        CRect r = CellRect();
        templete_.DrawTextW(&dc, &r, 0, &cell_, selected, 0);
        return image;
    }
    // Pixels of the small cell in a colour (r, g, b within 40 of it).
    static int Count(const QImage& image, const CRect& r, COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb p = image.pixel(x, y);
                // The comparison yields 0 or 1 and is added as a number. The tolerance admits the
                // softened edges of a glyph: for kAnswer, red from 181 up with green and blue
                // below 40. Black needs red below 40, so no pixel counts for both.
                n += std::abs(qRed(p) - GetRValue(c)) < 40 &&
                     std::abs(qGreen(p) - GetGValue(c)) < 40 &&
                     std::abs(qBlue(p) - GetBValue(c)) < 40;
            }
        return n;
    }

    SudokuTestBus bus_;
    SudokuTemplete templete_;
    CellResource resource_;
    CellBaseData cell_;
    std::wstring puzzle_, solution_;
    CSize size_;
};

TEST_F(SudokuTempleteTest, NamedAsTheEngineNamesItsCellsAndASquareOfNineCharacters) {
    EXPECT_EQ(templete_.GetTempleteName(), L"SuDokuTemplete");
    EXPECT_EQ(FindTemplete(L"SuDokuTemplete"), &templete_);
    QWidget parent;
    SudokuDlg dlg(L"libWendak.so", &parent);
    std::vector<CellBaseTemplete*> templates;
    // The panel brings a template object of its own, so it is compared by name and not by address.
    dlg.GetCellTempletes(templates);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]->GetTempleteName(), L"SuDokuTemplete");

    CDC dc;
    const int side = templete_.GetOneWordSize(&dc, &cell_).cx * 9 + 38;
    CSize question, answer;
    // The show index must not change the size, and question and answer take the same square.
    for (int showIdx : {0, 1}) {
        resource_.SetShowIdx(showIdx);
        templete_.CalculateCellRect(&dc, &cell_, question, answer);
        EXPECT_EQ(question, (CSize{side, side}));
        EXPECT_EQ(answer, question);
    }
}

TEST_F(SudokuTempleteTest, HitTestFindsTheSmallCellUnderThePoint) {
    CRect text = CellRect();
    text = templete_.CalcTextPos(&cell_, &text);
    // A strip of two pixels at the left and top of the text area belongs to no small cell.
    const int left = text.left + 2, top = text.top + 2;
    // The width of a small cell is kept as a fraction, since the area need not divide by nine. The
    // cases below truncate w * 4 and add 1 to land just inside cell 4; the same width serves for
    // the rows because the cell is square.
    const double w = (text.right - left) / 9.0;
    struct Case {
        int x, y, pos;
    };
    // The right and bottom edges are exclusive: right - 1 still hits cell 80, right itself misses.
    const Case cases[] = {
        {left, top, 0},
        {left - 1, top + 5, -1},  // within the border strip
        {left + 5, top - 1, -1},
        {text.left, text.top, -1},
        {left + int(w * 4) + 1, top + 1, 4},
        {left + 1, top + int(w * 3) + 1, 27},
        {text.right - 1, text.bottom - 1, 80},
        {text.right, text.bottom - 1, -1},
        {text.right + 10, top + 5, -1},
    };
    for (const Case& c : cases) {
        // A fresh rectangle for each case, because a hit shrinks it to the small cell found.
        CRect r = CellRect();
        CPoint p{c.x, c.y};
        EXPECT_EQ(templete_.GetEditArea(&cell_, &r, &p), c.pos) << c.x << "," << c.y;
        if (c.pos >= 0) {
            EXPECT_EQ(r, Small(c.pos));
            EXPECT_TRUE(r.PtInRect(p));
        }
    }
    // Without a point: the first small cell.
    CRect r = CellRect();
    EXPECT_EQ(templete_.GetEditArea(&cell_, &r, nullptr), 0);
    EXPECT_EQ(r, Small(0));
    EXPECT_EQ(templete_.GetLastPos(&cell_), 80);
    r = CellRect();
    EXPECT_EQ(templete_.GetAreaFromPos(&cell_, &r, 81), -1);
    EXPECT_EQ(templete_.GetAreaFromPos(&cell_, &r, -1), -1);
}

TEST_F(SudokuTempleteTest, EditsTakeOneDigitOrNothingOnTheShownSide) {
    EXPECT_EQ(templete_.GetEditString(&cell_, 0), L"5");
    EXPECT_EQ(templete_.GetEditString(&cell_, 80), L"0");
    // A position outside 0..80 gives an empty text, which keeps it apart from a blank cell, whose
    // text is "0".
    EXPECT_EQ(templete_.GetEditString(&cell_, 81), L"");
    EXPECT_EQ(templete_.GetEditString(&cell_, -1), L"");

    // Two digits, a letter, a space and a character outside ASCII: each is refused with one
    // notice, which makes the four counted below.
    for (const std::wstring bad : {L"12", L"a", L" ", L"\u4E00"}) {
        templete_.SetEditString(&cell_, bad, 0);
        EXPECT_EQ(cell_.GetTimu(0), puzzle_);
    }
    EXPECT_EQ(bus_.notices, std::vector<std::wstring>(4, kNotice));
    templete_.SetEditString(&cell_, L"7", 81);  // outside: nothing
    EXPECT_EQ(cell_.GetTimu(0), puzzle_);

    templete_.SetEditString(&cell_, L"7", 80);
    // Storing '0' instead of removing the character keeps the side at 81 characters, so later
    // positions do not shift.
    templete_.SetEditString(&cell_, L"", 0);  // empty stores '0'
    std::wstring expected = puzzle_;
    expected[80] = L'7';
    expected[0] = L'0';
    EXPECT_EQ(cell_.GetTimu(0), expected);
    EXPECT_EQ(cell_.GetDaan(0), solution_);
    EXPECT_EQ(templete_.GetShowStateText(&cell_), L"\u76EE\u524D\u662F\u9898\u76EE");

    // The answer shown: the answer is edited.
    resource_.SetShowTimu(0);
    // The edit follows the shown side, so only the answer changes and the question keeps its
    // earlier edits.
    templete_.SetEditString(&cell_, L"9", 1);
    EXPECT_EQ(cell_.GetTimu(0), expected);
    EXPECT_EQ(cell_.GetDaan(0)[1], L'9');
    EXPECT_EQ(templete_.GetEditString(&cell_, 1), L"9");
    EXPECT_EQ(templete_.GetShowStateText(&cell_), L"\u76EE\u524D\u662F\u7B54\u6848");

    // A side too short for the position is left alone; a new cell is blank on both sides.
    cell_.SetText(L"12", L"12");
    // Position 40 is valid for the grid but lies beyond the two characters stored; the answer side
    // is still the one shown, so that is the side checked.
    templete_.SetEditString(&cell_, L"3", 40);
    EXPECT_EQ(cell_.GetDaan(0), L"12");
    templete_.ConverNewCell(&cell_);
    EXPECT_EQ(cell_.GetTimu(0), std::wstring(81, L'0'));
    EXPECT_EQ(cell_.GetDaan(0), std::wstring(81, L'0'));
}

TEST_F(SudokuTempleteTest, DrawsBoxesGivensAndDigitsToFillIn) {
    struct Box {
        int pos;
        COLORREF plain, selected;
    };
    // Boxes alternate: (0,0) light, (0,1) dark, (1,1) light.
    const Box boxes[] = {{0, 0xF5F5F5, 0xD2D2D2},
                         {3, 0xC8C8C8, 0xAAAAAA},
                         {30, 0xF5F5F5, 0xD2D2D2},
                         {27, 0xC8C8C8, 0xAAAAAA}};
    for (int selected : {0, 1}) {
        const QImage image = Render(selected);
        for (const Box& b : boxes) {
            const CRect r = Small(b.pos);
            // One pixel in from the corner lies clear of the digit and shows the box's background.
            // The expected colours are greys with equal channels, so comparing red is enough.
            const QRgb p = image.pixel(r.left + 1, r.top + 1);
            const COLORREF want = selected ? b.selected : b.plain;
            EXPECT_EQ(qRed(p), GetRValue(want)) << b.pos << " selected " << selected;
        }
    }

    // The question: the given in the text colour, the blank not drawn.
    QImage image = Render();
    // Cell 0 holds a given and is drawn in black. Cell 1 holds '0', which must leave no glyph in
    // either colour.
    EXPECT_GT(Count(image, Small(0), RGB(0, 0, 0)), 0);
    EXPECT_EQ(Count(image, Small(0), kAnswer), 0);
    EXPECT_EQ(Count(image, Small(1), RGB(0, 0, 0)), 0);
    EXPECT_EQ(Count(image, Small(1), kAnswer), 0);

    // The answer: the given still in the text colour, the filled-in digit in the answer colour.
    resource_.SetShowTimu(0);
    image = Render();
    // The colour depends on whether the question has a digit there, not on the side shown: cell 0
    // stays black in the answer, while the 3 in cell 1 appears in the answer colour.
    EXPECT_GT(Count(image, Small(0), RGB(0, 0, 0)), 0);
    EXPECT_EQ(Count(image, Small(0), kAnswer), 0);
    EXPECT_GT(Count(image, Small(1), kAnswer), 0);
    EXPECT_EQ(Count(image, Small(1), RGB(0, 0, 0)), 0);
}

TEST_F(SudokuTempleteTest, LoadingACellSendsARuleTextThePanelTakes) {
    // The command's result is read from the bus, which records the rule text sent.
    templete_.OnMenuCommand(&cell_, SudokuTemplete::kLoadCommand);
    ASSERT_EQ(bus_.ruleTexts.size(), 1u);
    QWidget parent;
    SudokuDlg dlg(L"libWendak.so", &parent);
    ASSERT_TRUE(dlg.LoadStr(bus_.ruleTexts[0]));
    EXPECT_EQ(dlg.Board().m_Ori.ToString(), puzzle_);
    EXPECT_EQ(dlg.GetRHDataPtr()->RULE_NAME, L"\u6765\u81EA\u6570\u72EC\u9898\u76EE\u52A0\u8F7D");

    // A question that is not a grid loads as an empty board.
    cell_.SetText(L"5x", L"");
    templete_.OnMenuCommand(&cell_, SudokuTemplete::kLoadCommand);
    ASSERT_EQ(bus_.ruleTexts.size(), 2u);
    // The same panel is used again while it still holds the first puzzle, so an empty board proves
    // that the second text was loaded and not refused.
    ASSERT_TRUE(dlg.LoadStr(bus_.ruleTexts[1]));
    EXPECT_EQ(dlg.Board().m_Ori.ToString(), std::wstring(81, L'0'));
}

}  // namespace
