#pragma once
// The grid in which a unit button shows a unit series: the names of its enabled units in list
// order, row by row, and the combine count in the bottom-right cell. Plain data, so the rules
// are tested without a display.
//
// Grid by the number n of enabled units: 12 or more 4 columns x 4 rows; 9 to 11 3 x 4; 6 to 8
// 3 x 3; 4 or 5 2 x 3; below 4 (an empty series included) 2 x 2. The grid holds at most
// columns x rows - 1 names; further names are not shown.
#include <string>
#include <vector>

class GroupUnit;

struct UnitGridCell {
    enum Align { kLeft, kCentre };
    int column = 0;
    int row = 0;
    std::wstring text;
    Align align = kLeft;  // names left (cut with an ellipsis), the count centred
};

struct UnitGrid {
    int columns = 2;
    int rows = 2;
    std::vector<UnitGridCell> cells;  // the names in order, then the combine count
};

UnitGrid LayoutUnitGrid(const GroupUnit& group);
