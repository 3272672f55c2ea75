#pragma once
// The layouts of integer problems in column form, as plain data built from the cell texts (the
// cell templates of ZZSTempletes.h draw them; tests build them without painting).
//
// Column calculation read from an answer ("12×34＋5＝413"): a chain of rows, one per number,
// read up to the "＝": the first number, then for each ＋, － or × a row with the operator, a
// blank and the number (no digits: "0"). A ＋ or － row is followed by the running result; a ×
// row whose multiplier has more than one non-zero digit by one partial product per non-zero
// digit (that digit times the running value, followed by one blank per place of the digit,
// units first) and their sum, else by the product. Rows that the pupil writes (results,
// partial products) have an empty question text. A rule line is drawn under each operator row
// and under the last partial product.
//
// Long division read from an answer "dividend÷divisor＝quotient……remainder": the numbers are
// the leading digit runs between operators ("……" counts as one separator; a missing quotient
// or remainder counts as "0"). The intermediate rows walk the quotient's digits from the units
// up (place i) with a running value that starts at the remainder: a non-zero digit d adds
// d × divisor to it and gives the row of that product followed by i blanks and, while the
// quotient has higher digits, the row of the running value followed by i blanks; after each
// place the running value is divided by 10. While the remainder is 0 and no non-zero digit has
// been met, each zero digit adds one blank to the remainder text. Rows are listed top first
// (the highest place first); each product row carries a rule line under it.
//
// Column fill-in texts, as the integer engine writes them (ParseLines):
//   "12＋ 34_46", "12× 34_48$36$$_408"                  left, symbol, " ", right, "_", result
//   "1476÷12＝123&12$$$_27$$24$$_36$36$_0$"            long division: head "&" rows
// "_" is a rule line above the next row; a row closed by n "$" stands n - 1 places from the
// right edge; "&" ends the long-division head.
//
// Numbers are 32-bit: a number or a result outside that range makes a builder fail (the cell
// is then drawn as plain text).
#include <string>
#include <vector>

// One row of a column calculation.
struct ColumnRow {
    std::wstring question;  // shown with the question; "" for what the pupil writes
    std::wstring answer;    // shown with the answer
    bool rule = false;      // a rule line along the row's bottom edge
};

// The chain of rows of the answer; false (rows empty) when the answer before its "＝" is not
// such a chain (a bracket, a leading operator, ÷, nothing at all) or overflows.
bool BuildColumnRows(const std::wstring& answer, std::vector<ColumnRow>& rows);

// True when the answer is a division to lay out as long division: it holds "÷" after its first
// character.
bool IsLongDivisionText(const std::wstring& text);

struct LongDivisionRows {
    std::wstring dividend;
    std::wstring divisor;  // with one blank appended (the place of the division bracket)
    ColumnRow quotient;
    std::vector<ColumnRow> rows;  // top first
    ColumnRow remainder;
};

// The long division of the answer; false when a number overflows.
bool BuildLongDivisionRows(const std::wstring& answer, LongDivisionRows& division);

// The lines of a column fill-in text, left to right:
// - in a text that holds "÷", everything before the first "&" is the first line (the head
//   "dividend÷divisor＝quotient", kept whole);
// - digits and other characters stay in the line;
// - a run of n "$" ends the line, its first n - 1 staying at the end of it as blanks;
// - "_" ends the line when it is not empty and adds the line "_" (a rule line); so does "＝"
//   outside a long-division head;
// - ＋, － and × end the line when it is not empty and begin the next one with themselves;
// - what remains at the end is the last line.
std::vector<std::wstring> ParseLines(const std::wstring& text);

// A long division from its fill-in lines: the head cut at "÷" and "＝", and the lines after it
// (rule lines "_" included).
struct FillDivision {
    std::wstring dividend;
    std::wstring divisor;
    std::wstring quotient;
    std::vector<std::wstring> rows;
};

// False when there are fewer than two lines or the head lacks "÷" or "＝".
bool SplitFillDivision(const std::vector<std::wstring>& lines, FillDivision& division);
