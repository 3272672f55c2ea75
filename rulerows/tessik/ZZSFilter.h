#pragma once
// ZZSFilter: the modal editor of an integer range's digit filter. For each of the ten places
// of a number up to 1,000,000,000 (units to thousand-millions) the user allows any digit
// ("不限") or a chosen set of the digits 0 to 9.
//
// Text form: the digit filter of ZSRange (numkinds/ZSRange.h) with places counted from the
// units digit: tokens "place_mask;", mask bit d set when digit d is allowed. The editor shows
// what the range applies: a place named twice shows its first mask (the range keeps the
// first); places outside 0 to 9 and text after the last ';' are neither shown nor written
// again. It writes only restricted places, in ascending order, each with a mask from 1 to
// 1022; a place with all ten digits is not written.
//
// Use: load_str with the range's filter text, run it modally (platform/runtime/ModalDialog.h),
// and unless it answers IDCANCEL take generate_str() as the new filter text. generate_str()
// gives the text of the last accepted OK, and the loaded text before any, so a run that was
// not accepted keeps the filter. OK refuses (message box, the dialog stays open) while a
// restricted place allows no digit. Escape and closing the window answer IDCANCEL.
//
// User-interface thread only.
#include <QDialog>
#include <string>

#include "rulerows/tessik/TessikApi.h"

class QCheckBox;

class TESSIK_API ZZSFilter : public QDialog {
public:
    static constexpr int kPlaces = 10;  // place 0 is the units digit
    // Control ids: the "不限" box of place p is kFreeBoxId + 11 p, the box of digit d at place p
    // kFreeBoxId + 11 p + 1 + d; OK is 1, Cancel 2.
    static constexpr int kFreeBoxId = 8058;

    explicit ZZSFilter(QWidget* parent = nullptr);
    ~ZZSFilter() override;

    // Takes the filter text and shows it.
    void load_str(const std::string& text);
    std::string generate_str() const { return m_generated; }

    // Enables the digit boxes of each place exactly while its "不限" box is clear.
    void OnClickedCheckAll();
    // Writes the text of the boxes and ends the dialog with IDOK, or refuses (above).
    void OnBnClickedOk();
    void reject() override;

private:
    void BuildControls();
    void init_str();

    QCheckBox* m_free[kPlaces] = {};
    QCheckBox* m_digit[kPlaces][10] = {};
    std::string m_generated;
};
