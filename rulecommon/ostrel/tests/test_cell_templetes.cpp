/*
 * Checks the cell templates through a fixture that registers them all and drives them with one
 * shared cell and resource. A test fills the cell by template name, question and answer, then
 * either asks the template for its sizes or renders the cell to an image and examines the pixels.
 * Which side is shown, and whether the index is, are switches of the resource, so they must be set
 * before measuring or rendering. The formula tree tests need no cell and build and measure trees
 * directly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "page/model/CellBaseData.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "rulecommon/ostrel/FormulaTemplete.h"
#include "rulecommon/ostrel/FormulaTree.h"
#include "rulecommon/ostrel/ZZSTempletes.h"

namespace {

// Each character outside ASCII becomes one question mark, which keeps failure messages and picture
// file names plain: "25＋37＝62" gives "25?37?62".
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// White fails on green and blue, and black fails on red. Edge pixels blended far towards the white
// background fail as well, so faint fringes do not widen a measured range.
bool AnswerColoured(QRgb p) {
    return qRed(p) > 140 && qGreen(p) < 110 && qBlue(p) < 110;
}

// The x range of the answer-coloured pixels; empty (first > second) when there are none.
std::pair<int, int> AnswerColumns(const QImage& image) {
    // The start values are the result for an image without answer colour: first is the width and
    // last is -1, so first > last holds even at width 0.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (AnswerColoured(image.pixel(x, y))) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

// Every template registered, one cell with a resource of its own.
class TempleteTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture object for each test, so the templates, being its
    // members, are registered again each time.
    TempleteTest() {
        for (CellBaseTemplete* t : All())
            Add2TempleteMap(t);
        resource_.SetFontSize(4);  // 20 pixels
        resource_.SetTextColor(RGB(0, 0, 0));
        cell_.SetCellResPtr(&resource_);
        // The tests that show the index expect this number, as "[7] ".
        cell_.SetIdx(7);
    }

    // The order must match the list of names in TemplatesAreRegisteredUnderTheirNames, which
    // compares the two by position.
    std::vector<CellBaseTemplete*> All() {
        return {&zzs_, &tianShu_, &shuShi_, &shuShiTianShu_, &formula_, &zyls_};
    }

    // Refills and returns the one cell of the fixture, so a later call changes what an earlier
    // reference sees. The switches of the resource are left as they are.
    CellBaseData& Cell(const std::wstring& templete, const std::wstring& question,
                       const std::wstring& answer) {
        cell_.SetCellTmpltName(templete);
        cell_.SetTimu(question);
        cell_.SetDaan(answer);
        return cell_;
    }

    // The side the resource shows, measured and drawn on white at (0, 0) of its own size.
    QImage Render(CellBaseData& cell) {
        // The canvas is larger than the cells under test, because the cell's size is known only
        // after measuring on it. The copy at the end cuts the image down to that size.
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        CSize size;
        {
            CDC dc(&image);
            // Measuring has to come first: GetCellSize gives the rectangle that the cell is then
            // drawn in.
            cell.CalculateCellRect(&dc);
            size = cell.GetCellSize();
            cell.DrawOneCell(&dc, {0, 0, size.cx, size.cy});
        }
        return image.copy(0, 0, size.cx, size.cy);
    }

    // Width of a text in the cell's font.
    int Width(const std::wstring& text) {
        // The device context has no image and serves for measuring only. The cell's font is
        // selected because the extent depends on it.
        CDC dc;
        dc.SelectFont(resource_.GetFont());
        return text.empty() ? 0 : dc.GetTextExtent(text).cx;
    }

    ZZSTemplete zzs_;
    ZZSTianShuTemplete tianShu_;
    ZZSShuShiTemplete shuShi_;
    ZZSShuShiTianShuTemplete shuShiTianShu_;
    FormulaTemplete formula_;
    ZYLSTemplete zyls_;
    CellResource resource_;
    CellBaseData cell_;
};

TEST_F(TempleteTest, TemplatesAreRegisteredUnderTheirNames) {
    const std::wstring names[] = {L"ZZSTemplete",       L"ZZSTianShuTemplete",
                                  L"ZZSShuShiTemplete", L"ZZSShuShiTianShuTemplete",
                                  L"FormulaTemplete",   L"ZYLSTemplete"};
    std::vector<CellBaseTemplete*> all = All();
    // The loop runs over the templates and indexes the names, so both lists need the same length.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->GetTempleteName(), names[i]);
        EXPECT_EQ(FindTemplete(names[i]), all[i]) << Narrow(names[i]);
    }
    ZZSShuShiTemplete copy(shuShi_);
    EXPECT_EQ(copy.GetTempleteName(), L"ZZSShuShiTemplete");
}

struct Sample {
    std::wstring templete, question, answer;
};

// Entries 2, 4 and 5 are picked by index in ColumnFiguresHaveTheirMeasuredSizes, and the position
// also numbers the saved pictures, so a new sample belongs at the end.
const Sample kSamples[] = {
    {L"ZZSTemplete", L"25\uFF0B37\uFF1D", L"25\uFF0B37\uFF1D62"},
    {L"ZZSTianShuTemplete", L"2\u25A1\uFF0B37\uFF1D6\u25A1", L"25\uFF0B37\uFF1D62"},
    {L"ZZSShuShiTemplete", L"12\u00D734\uFF1D", L"12\u00D734\uFF1D408"},
    {L"ZZSShuShiTemplete", L"100\u00F77\uFF1D", L"100\u00F77\uFF1D14\u2026\u20262"},
    {L"ZZSShuShiTianShuTemplete", L"1\u25A1\u00D7 34_4\u25A1$36$$_4\u25A18",
     L"12\u00D7 34_48$36$$_408"},
    {L"ZZSShuShiTianShuTemplete",
     L"14\u25A16\u00F712\uFF1D1\u25A13&12$$$_2\u25A1$$24$$_36$3\u25A1$_0$",
     L"1476\u00F712\uFF1D123&12$$$_27$$24$$_36$36$_0$"},
    {L"FormulaTemplete", L"(1&1/2\uFF0B\u25A1)\u00D72\uFF1D4", L"(1&1/2\uFF0B0&1/2)\u00D72\uFF1D4"},
    {L"ZYLSTemplete", L"0.5\uFF0B1&1/4\uFF1D\u25A1", L"0.5\uFF0B1&1/4\uFF1D1.75"},
};

TEST_F(TempleteTest, TheIndexAddsItsWidthOnlyAndBothSidesShareASize) {
    // The trailing space is part of the index text and has to be measured with it.
    const int index = Width(L"[7] ");
    for (const Sample& s : kSamples) {
        CellBaseData& cell = Cell(s.templete, s.question, s.answer);
        CellBaseTemplete* templete = FindTemplete(s.templete);
        CDC dc;
        CSize question, answer, indexedQuestion, indexedAnswer;
        // The same cell is measured twice with only the index switch changed, so a difference in
        // width can come from nothing but the index.
        resource_.SetShowIdx(0);
        templete->CalculateCellRect(&dc, &cell, question, answer);
        resource_.SetShowIdx(1);
        templete->CalculateCellRect(&dc, &cell, indexedQuestion, indexedAnswer);
        const std::string what = Narrow(s.templete) + " " + Narrow(s.answer);
        EXPECT_GT(question.cx, 0) << what;
        EXPECT_EQ(indexedQuestion.cx - question.cx, index) << what;
        EXPECT_EQ(indexedAnswer.cx - answer.cx, index) << what;
        EXPECT_EQ(indexedQuestion.cy, question.cy) << what;
        EXPECT_EQ(indexedAnswer.cy, answer.cy) << what;
        // The one-line template measures its two texts separately, and an answer with its result
        // is wider than the bare expression.
        if (s.templete != L"ZZSTemplete") {
            EXPECT_EQ(question.cx, answer.cx) << what;
            EXPECT_EQ(question.cy, answer.cy) << what;
        }
    }
    resource_.SetShowIdx(0);
}

TEST_F(TempleteTest, ColumnFiguresHaveTheirMeasuredSizes) {
    CDC dc;
    dc.SelectFont(resource_.GetFont());
    // The extent of one box is the unit of the column figures, so the expected sizes below are
    // whole multiples of it.
    const CSize box = dc.GetTextExtent(L"\u25A1");
    CSize question, answer;
    // Lines "12", "× 34", "48", "36 ", "408": 5 lines + 1 high, the longest + 2 wide.
    shuShiTianShu_.CalculateCellRect(
        &dc, &Cell(kSamples[4].templete, kSamples[4].question, kSamples[4].answer), question,
        answer);
    EXPECT_EQ(question.cx, 6 * box.cx);
    EXPECT_EQ(question.cy, 6 * box.cy);
    // 1476 ÷ 12: divisor, bracket, dividend and one more cell wide; the quotient, the dividend
    // and six rows high.
    shuShiTianShu_.CalculateCellRect(
        &dc, &Cell(kSamples[5].templete, kSamples[5].question, kSamples[5].answer), question,
        answer);
    // The divisor 12 takes two cells and the dividend 1476 four; the bracket and the spare cell
    // make up the other two, 8 in all.
    EXPECT_EQ(question.cx, (2 + 4 + 2) * box.cx);
    EXPECT_EQ(question.cy, (6 + 2) * box.cy);

    // The expression line, 1.5 lines, then the rows: 12, × 34, 48, 36, 408.
    const CSize line = dc.GetTextExtent(L"12\u00D734\uFF1D408");
    shuShi_.CalculateCellRect(&dc,
                              &Cell(kSamples[2].templete, kSamples[2].question, kSamples[2].answer),
                              question, answer);
    // Multiplying before dividing keeps the half line: a line height of 25 gives 37, whereas 3 / 2
    // worked out first would give 25.
    EXPECT_EQ(question.cy, line.cy * 3 / 2 + 5 * dc.GetTextExtent(L"408").cy);
}

TEST_F(TempleteTest, AnswerColourShowsOnlyWhereTheAnswerDiffers) {
    struct Case {
        std::wstring templete, question, answer;
        bool showQuestion;
        int from, to;  // the x range that may hold answer colour; from > to: none at all
    };
    const int x0 = 1;  // the text position of a left-aligned cell
    // The width of the text before the result, so with x0 added it is where the first character
    // after the equals sign starts.
    const int sum = Width(L"25\uFF0B37\uFF1D");
    const int box = Width(L"\u25A1");
    // Slack allowed on either side of the blank in the formula cases.
    const int half = Width(L"\u5E57") / 2;
    const int blank = x0 + Width(L"3") + Width(L"\uFF0B");  // where the formula's blank starts
    // A range of 1 to 0 demands no answer colour, and 900 is the canvas width, so it sets no limit
    // on the right. In the column cases the units digit sits in the fifth cell, from 4 to 5 box
    // widths, with one pixel of slack at each end.
    const Case cases[] = {
        {L"ZZSTemplete", L"25\uFF0B37\uFF1D", L"25\uFF0B37\uFF1D62", true, 1, 0},
        {L"ZZSTemplete", L"25\uFF0B37\uFF1D", L"25\uFF0B37\uFF1D62", false, x0 + sum, 900},
        {L"ZZSTemplete", L"25\uFF0B37\uFF1D62", L"25\uFF0B37\uFF1D62", false, 1, 0},
        {L"ZZSTianShuTemplete", L"25\uFF0B37\uFF1D6\u25A1", L"25\uFF0B37\uFF1D62", true,
         x0 + sum + Width(L"6"), x0 + sum + Width(L"6") + box},
        {L"ZZSTianShuTemplete", L"25\uFF0B37\uFF1D6\u25A1", L"25\uFF0B37\uFF1D62", false,
         x0 + sum + Width(L"6"), x0 + sum + Width(L"62")},
        {L"ZZSShuShiTemplete", L"12\u00D734\uFF1D", L"12\u00D734\uFF1D408", true, 1, 0},
        {L"ZZSShuShiTemplete", L"12\u00D734\uFF1D408", L"12\u00D734\uFF1D408", true, 1, 0},
        // Both blanks are units digits: the last column of the figure only.
        {L"ZZSShuShiTianShuTemplete", L"1\u25A1\uFF0B 34_4\u25A1", L"12\uFF0B 34_46", true,
         x0 + 4 * box - 1, x0 + 5 * box + 1},
        {L"ZZSShuShiTianShuTemplete", L"1\u25A1\uFF0B 34_4\u25A1", L"12\uFF0B 34_46", false,
         x0 + 4 * box - 1, x0 + 5 * box + 1},
        {L"ZZSShuShiTianShuTemplete", L"12\uFF0B 34_46", L"12\uFF0B 34_46", false, 1, 0},
        {L"FormulaTemplete", L"3\uFF0B4\uFF1D7", L"3\uFF0B4\uFF1D7", false, 1, 0},
        {L"FormulaTemplete", L"3\uFF0B\u25A1\uFF1D7", L"3\uFF0B4\uFF1D7", true, blank - half,
         blank + box + half},
        {L"FormulaTemplete", L"3\uFF0B\u25A1\uFF1D7", L"3\uFF0B4\uFF1D7", false, blank - half,
         blank + box + half},
    };
    for (const Case& c : cases) {
        // Rendering reads the side from the resource, so the switch is set before the cell is
        // measured and drawn.
        resource_.SetShowTimu(c.showQuestion);
        const QImage image = Render(Cell(c.templete, c.question, c.answer));
        const auto [first, last] = AnswerColumns(image);
        const std::string what = Narrow(c.templete) + " " + Narrow(c.question) +
                                 (c.showQuestion ? " question" : " answer");
        if (c.from > c.to) {
            EXPECT_GT(first, last) << what << ": answer colour at " << first;
            continue;
        }
        // Stops the test here because the pair for "none found", the image width and -1, could
        // pass both range checks below.
        ASSERT_LE(first, last) << what << ": no answer colour";
        EXPECT_GE(first, c.from) << what;
        EXPECT_LE(last, c.to) << what;
    }
    resource_.SetShowTimu(1);
}

TEST_F(TempleteTest, ShownColumnResultsAndRuleLinesFollowTheSide) {
    // With the question shown the column part holds the numbers and the rule under the
    // operator row, but no result; with the answer the results appear in the answer colour.
    Cell(L"ZZSShuShiTemplete", L"12\uFF0B34\uFF1D", L"12\uFF0B34\uFF1D46");
    const QImage question = Render(cell_);
    resource_.SetShowTimu(0);
    const QImage answer = Render(cell_);
    resource_.SetShowTimu(1);
    // The pixel counts can be compared only when both images have the same size, so a mismatch
    // ends the test.
    ASSERT_EQ(question.size(), answer.size());
    int darkInQuestion = 0, darkInAnswer = 0;
    for (int y = 0; y < question.height(); ++y) {
        for (int x = 0; x < question.width(); ++x) {
            darkInQuestion += qGray(question.pixel(x, y)) < 100;
            // Answer-coloured pixels are left out because red counts as dark by its grey value:
            // pure red has a qGray of 87, below the limit of 100. The question needs no such
            // exception, as it is checked below to hold no answer colour.
            darkInAnswer += qGray(answer.pixel(x, y)) < 100 && !AnswerColoured(answer.pixel(x, y));
        }
    }
    EXPECT_GT(darkInQuestion, 0);
    EXPECT_EQ(darkInQuestion, darkInAnswer) << "the given parts are the same on both sides";
    // The second value is the last column found, and -1 means there was none.
    EXPECT_EQ(AnswerColumns(question).second, -1);
    EXPECT_GE(AnswerColumns(answer).second, 0);
}

TEST_F(TempleteTest, TextsThatCannotBeLaidOutAreDrawnAsPlainText) {
    // The base template serves as the yardstick: a text that falls back to plain drawing must get
    // exactly its sizes.
    CellBaseTemplete plain;
    // 99999999999 is already too large as a number, while 65536 fits an int and only its square,
    // 4294967296, does not, so both ways of leaving the range are covered.
    const Sample cases[] = {
        // An answer shorter than its question.
        {L"ZZSShuShiTemplete", L"12\uFF0B34\uFF1D", L"12"},
        // A number or result beyond int.
        {L"ZZSShuShiTemplete", L"99999999999\u00D72\uFF1D", L"99999999999\u00D72\uFF1D0"},
        {L"ZZSShuShiTemplete", L"65536\u00D765536\uFF1D", L"65536\u00D765536\uFF1D0"},
        // Brackets are no chain of rows.
        {L"ZZSShuShiTemplete", L"(1\uFF0B2)\u00D73\uFF1D", L"(1\uFF0B2)\u00D73\uFF1D9"},
        // A division text with fewer than two lines.
        {L"ZZSShuShiTianShuTemplete", L"1476\u00F712\uFF1D123", L"1476\u00F712\uFF1D123"},
        // An answer shorter than its question, or of another shape.
        {L"ZZSShuShiTianShuTemplete", L"1\u25A1\uFF0B 34_4\u25A1", L"12\uFF0B 34"},
        {L"ZZSShuShiTianShuTemplete", L"1\u25A1\uFF0B 34_4\u25A1", L"12\uFF0B 34_406"},
        // A value that does not parse, an answer without operator, too deep a nesting.
        {L"FormulaTemplete", L"1.2.3\uFF0B4\uFF1D\u25A1", L"1.2.3\uFF0B4\uFF1D5"},
        {L"FormulaTemplete", L"\u25A1", L"5"},
        {L"ZYLSTemplete", L"1&2\uFF0B1\uFF1D\u25A1", L"1&2\uFF0B1\uFF1D3"},
    };
    for (const Sample& s : cases) {
        CellBaseData& cell = Cell(s.templete, s.question, s.answer);
        CDC dc;
        CSize question, answer, plainQuestion, plainAnswer;
        FindTemplete(s.templete)->CalculateCellRect(&dc, &cell, question, answer);
        plain.CalculateCellRect(&dc, &cell, plainQuestion, plainAnswer);
        const std::string what = Narrow(s.templete) + " " + Narrow(s.answer);
        EXPECT_EQ(question, plainQuestion) << what;
        EXPECT_EQ(answer, plainAnswer) << what;
        // Drawing is checked only for leaving some dark pixels on each side; the comparison with
        // the base template rests on the sizes above.
        for (int shows : {1, 0}) {
            resource_.SetShowTimu(shows);
            const QImage image = Render(cell);
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            EXPECT_GT(dark, 0) << what << " drawn";
        }
        resource_.SetShowTimu(1);
    }
}

TEST(FormulaTree, BlanksBracketsAndValuesComeFromQuestionAndAnswer) {
    auto tree = BuildFormulaTree(L"(3\uFF0B\u25A1)\u00D72\uFF1D14", L"(3\uFF0B4)\u00D72\uFF1D14");
    ASSERT_TRUE(tree);
    // The equals sign binds loosest and so becomes the root. The product is its left child, and
    // the bracketed sum is the left child of the product.
    EXPECT_EQ(tree->op, L'\uFF1D');
    EXPECT_TRUE(tree->opener.empty());
    ASSERT_TRUE(tree->left.node);
    const FormulaNode& product = *tree->left.node;
    EXPECT_EQ(product.op, L'\u00D7');
    ASSERT_TRUE(product.left.node);
    const FormulaNode& sum = *product.left.node;
    EXPECT_EQ(sum.opener, L"(");
    EXPECT_EQ(sum.closer, L")");
    EXPECT_EQ(sum.op, L'\uFF0B');
    EXPECT_FALSE(sum.left.blank);
    EXPECT_EQ(sum.left.value.GetText(), L"3");
    EXPECT_TRUE(sum.right.blank);
    // A blank keeps both texts: what stands in the question, here the box, and the value found at
    // its place in the answer, here 4.
    EXPECT_EQ(sum.right.blankText, L"\u25A1");
    EXPECT_EQ(sum.right.value.GetText(), L"4");
    EXPECT_FALSE(product.right.blank);
    EXPECT_FALSE(tree->right.blank);
    EXPECT_EQ(tree->right.value.GetText(), L"14");

    // Fractions and decimals are values of their kinds; blanks on both sides of an operator.
    tree = BuildFormulaTree(L"\u25A1\uFF0B( )\uFF1D1.75", L"0.5\uFF0B1&1/4\uFF1D1.75");
    // The blanks and their values differ in length here, "□" against "0.5" and "( )" against
    // "1&1/4", so the two texts cannot be matched character by character.
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->left.node);
    EXPECT_TRUE(tree->left.node->left.blank);
    EXPECT_EQ(tree->left.node->left.value.WO, YLS::kDecimal);
    EXPECT_TRUE(tree->left.node->right.blank);
    EXPECT_EQ(tree->left.node->right.blankText, L"( )");
    EXPECT_EQ(tree->left.node->right.value.WO, YLS::kFraction);
    EXPECT_EQ(tree->right.value.WO, YLS::kDecimal);

    // A bracketed blank is measured with its brackets around it.
    CDC dc;
    tree = BuildFormulaTree(L"(\u25A1\uFF0B2)\u00D73\uFF1D9", L"(1\uFF0B2)\u00D73\uFF1D9");
    ASSERT_TRUE(tree);
    // The sizes read below are filled in by this call.
    MeasureFormulaTree(dc, *tree);
    const FormulaNode& inner = *tree->left.node->left.node;
    EXPECT_EQ(inner.opener, L"(");
    EXPECT_TRUE(inner.left.blank);
    // The width of a bracketed node is the sum of its opener, left side, operator, right side and
    // closer.
    EXPECT_EQ(inner.size.cx, dc.GetTextExtent(L"(").cx + inner.left.size.cx +
                                 dc.GetTextExtent(L"\uFF0B").cx + inner.right.size.cx +
                                 dc.GetTextExtent(L")").cx);
    // The answer's 1 may be narrower than a box, but the blank must still have room for the box.
    EXPECT_GE(inner.left.size.cx, dc.GetTextExtent(L"\u25A1").cx);
}

TEST(FormulaTree, WhatCannotBeATreeIsRefused) {
    // A lone value has no operator to make a node from.
    EXPECT_FALSE(BuildFormulaTree(L"5", L"5"));
    EXPECT_FALSE(BuildFormulaTree(L"1.2.3\uFF0B1", L"1.2.3\uFF0B1"));
    EXPECT_FALSE(BuildFormulaTree(L"1&2\uFF0B1", L"1&2\uFF0B1"));
    std::wstring deep = L"1";
    // Each turn wraps the text in one more bracket. This loop ends clearly above the depth limit
    // and the one below just under it, so together they show that the depth, not the form of the
    // text, causes the refusal.
    for (int i = 0; i < kMaxFormulaDepth + 2; ++i)
        deep = L"1\uFF0D(" + deep + L")";
    EXPECT_FALSE(BuildFormulaTree(deep, deep));
    std::wstring shallow = L"1";
    for (int i = 0; i < kMaxFormulaDepth - 1; ++i)
        shallow = L"1\uFF0D(" + shallow + L")";
    EXPECT_TRUE(BuildFormulaTree(shallow, shallow));

    // A value that breaks its kind's check makes measuring throw, which the templates catch.
    FormulaNode node;
    // The node is put together by hand in order to hand the measuring function a value of this
    // kind directly, without BuildFormulaTree.
    node.op = L'\uFF0B';
    node.left.value.WO = YLS::kDecimal;
    node.left.value.XS.B = 1;
    node.left.value.XS.X = 123;
    CDC dc;
    // The type matters: the exception has to be an int, and one of another type fails the test.
    EXPECT_THROW(MeasureFormulaTree(dc, node), int);
}

TEST_F(TempleteTest, OneCellOfEachTemplateIsPictured) {
    // The folder comes from the build as a macro; creating it again when it exists is no error.
    const std::filesystem::path dir = CELL_PICTURES_DIR;
    std::filesystem::create_directories(dir);
    resource_.SetShowIdx(1);
    resource_.SetFontSize(7);  // 35 pixels, to be looked at
    // Numbers the files, since some templates have two samples: the two of ZZSShuShiTemplete end
    // in _2 and _3.
    int n = 0;
    for (const Sample& s : kSamples) {
        CellBaseData& cell = Cell(s.templete, s.question, s.answer);
        resource_.SetShowTimu(1);
        const QImage question = Render(cell);
        resource_.SetShowTimu(0);
        const QImage answer = Render(cell);
        // The question above the answer, on grey.
        QImage both(std::max(question.width(), answer.width()) + 8,
                    question.height() + answer.height() + 12, QImage::Format_RGB32);
        // The added 8 and 12 pixels are margins of 4: left and right, and above, between and below
        // the two pictures. The answer therefore starts 8 below the question's height.
        both.fill(QColor(200, 200, 200));
        {
            // The painter lives in a scope of its own so that it has finished with the image
            // before the image is saved.
            QPainter painter(&both);
            painter.drawImage(4, 4, question);
            painter.drawImage(4, question.height() + 8, answer);
        }
        const std::string name = Narrow(s.templete) + "_" + std::to_string(n++) + ".png";
        // Only the saving is checked; how the picture looks is left to the eye.
        EXPECT_TRUE(both.save(QString::fromStdString((dir / name).string()))) << name;
    }
    resource_.SetShowTimu(1);
    resource_.SetShowIdx(0);
}

}  // namespace
