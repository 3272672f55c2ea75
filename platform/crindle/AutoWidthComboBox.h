#pragma once
// A drop-down list whose list opens at least as wide as its widest item, so long grade and
// class names are never cut. With the extended keyboard interface the down arrow opens the
// list instead of choosing the next item.
#include <QComboBox>

class AutoWidthComboBox : public QComboBox {
public:
    explicit AutoWidthComboBox(QWidget* parent = nullptr);

    // The width the open list needs: the widest item text plus the list's frame, margins and
    // scroll bar; never less than the box itself.
    int DropDownWidth() const;
    // Gives the list that width (done by showPopup).
    void FitDropDown();

    void SetExtendedUI(bool extended) { extendedUI_ = extended; }
    bool GetExtendedUI() const { return extendedUI_; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool extendedUI_ = false;
};
