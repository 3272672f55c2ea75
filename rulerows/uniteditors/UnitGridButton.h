#pragma once
// A push button that draws a unit series in its grid (UnitGrid.h): each cell one line,
// vertically centred, names left-aligned and cut with an ellipsis, the count centred.
#include <QPushButton>

#include "rulerows/uniteditors/UnitEditorsApi.h"
#include "rulerows/uniteditors/UnitGrid.h"

class UNIT_EDITORS_API UnitGridButton : public QPushButton {
public:
    explicit UnitGridButton(QWidget* parent);
    ~UnitGridButton() override;

    void SetGrid(const UnitGrid& grid);
    const UnitGrid& Grid() const { return m_grid; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UnitGrid m_grid;
};
