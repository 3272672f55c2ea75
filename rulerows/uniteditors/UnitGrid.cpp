/*
 * Turns a unit series into a plain list of placed cells: the enabled names choose the grid size
 * and fill it row by row, and the combine count comes last.
 */
#include "rulerows/uniteditors/UnitGrid.h"

#include "rulerows/unitrows/GroupUnit.h"

UnitGrid LayoutUnitGrid(const GroupUnit& group) {
    std::vector<const std::wstring*> names;
    for (const OneUnit& unit : group.m_Units) {
        if (unit.V)
            names.push_back(&unit.NAME);
    }
    const size_t n = names.size();
    UnitGrid grid;
    if (n >= 12) {
        grid.columns = 4;
        grid.rows = 4;
    } else if (n >= 9) {
        grid.columns = 3;
        grid.rows = 4;
    } else if (n >= 6) {
        grid.columns = 3;
        grid.rows = 3;
    } else if (n >= 4) {
        grid.columns = 2;
        grid.rows = 3;
    }
    // One place is kept for the count, so 16 enabled units in the 4 x 4 grid show 15 names.
    const size_t places = static_cast<size_t>(grid.columns * grid.rows - 1);
    for (size_t i = 0; i < n && i < places; ++i) {
        const int at = static_cast<int>(i);
        grid.cells.push_back(
            {at % grid.columns, at / grid.columns, *names[i], UnitGridCell::kLeft});
    }
    grid.cells.push_back({grid.columns - 1, grid.rows - 1, std::to_wstring(group.m_nCombine),
                          UnitGridCell::kCentre});
    return grid;
}
