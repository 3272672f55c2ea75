#pragma once
// The base of the panels whose row windows stand in one column between two lines (the
// integer, remainder, unit conversion and group panels). RowsPanelOf<Core, Row> is the
// RulePanelOf<Core> that keeps the column (RowWindowStack<Row>), its two lines and the
// drop-down button that adds rows: it places the lines, anchors the empty column under the
// top line, and when a row comes or goes moves every control from the bottom line down
// (ShiftControlsBelow; the add button stays where it is), which a panel may do its own way.
// User-interface thread only.
#include <QFrame>
#include <QPushButton>
#include <vector>

#include "platform/crindle/CDropDownBtn.h"
#include "rulecommon/interface/RowWindowStack.h"
#include "rulecommon/interface/RulePanel.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"

template <class Core, class Row>
class RowsPanelOf : public RulePanelOf<Core> {
public:
    // The control ids of the lines between which the rows stand.
    enum RowLine : int { IDC_ROWS_BOTTOM = 8058, IDC_ROWS_TOP = 8059 };

    // The row windows, in screen order.
    const std::vector<Row*>& RowWindows() const { return m_Rows.Windows(); }
    // The drop-down button that adds rows.
    CDropDownBtn* AddButton() const { return m_pAddButton; }

protected:
    using RulePanelOf<Core>::RulePanelOf;

    // Gives the panel the dialog font and answers its dialog units.
    DialogUnits UseDialogFont() {
        this->setFont(DialogFont());
        return DialogUnits(this->font());
    }
    // Places the top and bottom lines of the rows at their places (dialog units).
    void PlaceRowLines(const DialogUnits& du, const DialogPlace& top, const DialogPlace& bottom) {
        m_pRowsTop = PlaceLine(this, du, top, IDC_ROWS_TOP);
        m_pRowsBottom = PlaceLine(this, du, bottom, IDC_ROWS_BOTTOM);
    }
    // Anchors the empty column `indent` pixels left of the top line, the bottom line closing
    // up under it (RowWindowStack::AnchorEmpty); the controls move through ShiftControls.
    void AnchorRows(int indent) {
        m_Rows.AnchorEmpty(m_pRowsTop, *m_pRowsBottom, -indent,
                           [this](int dy) { ShiftControls(dy); });
    }
    // The frame that the remainder and group panels share: the lines across 422 dialog units,
    // the button "高级选项" (id `advancedId`) under them and the panel 485 x 110 dialog units,
    // with the column anchored `indent` pixels left of the top line. Answers the button.
    QPushButton* PlaceAdvancedFrame(const DialogUnits& du, int advancedId, int indent) {
        PlaceRowLines(du, {29, 24, 422, 1}, {29, 77, 422, 1});
        QPushButton* advanced = PlaceButton(this, du, L"\u9AD8\u7EA7\u9009\u9879",  // 高级选项
                                            {210, 88, 63, 14}, advancedId);
        this->SetPanelSize(du.X(485), du.Y(110));
        AnchorRows(indent);
        return advanced;
    }
    // Moves every control from the bottom line down by dy pixels, except the add button, grows
    // the panel rectangle and asks the parent for a new layout.
    virtual void ShiftControls(int dy) {
        ShiftControlsBelow(*this, *m_pRowsBottom, dy, this->m_rcDlg, m_pAddButton);
    }

    RowWindowStack<Row> m_Rows;  // below the top line, in screen order
    QFrame* m_pRowsTop = nullptr;
    QFrame* m_pRowsBottom = nullptr;
    CDropDownBtn* m_pAddButton = nullptr;
};
