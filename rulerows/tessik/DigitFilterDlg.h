#pragma once
// DigitFilterDlg: the modal editor of a digit filter, the part that the integer filter
// (ZZSFilter) and the decimal filter (XSFilter) share. For each place the user allows any digit
// ("不限") or a chosen set of the digits 0 to 9; which places there are, their names and how
// the columns stand is the derived editor's `Look`.
//
// Text form: the digit filter of ZSRange (numkinds/ZSRange.h): tokens "place_mask;", mask bit
// d set when digit d is allowed. The editor shows what the range applies: a place named twice
// shows its first mask; places outside the editor's places and text after the last ';' are
// neither shown nor written again. It writes only restricted places, in ascending order, each
// with a mask from 1 to 1022.
//
// Use: load_str with the filter text, run it modally (platform/runtime/ModalDialog.h), and
// unless it answers IDCANCEL take generate_str(). generate_str() gives the text of the last
// accepted OK, the loaded text before any. OK refuses (message box naming the place, the
// dialog stays open) while a restricted place allows no digit. Closing the window answers
// IDCANCEL.
//
// User-interface thread only.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "rulerows/tessik/TessikApi.h"

class QCheckBox;

class TESSIK_API DigitFilterDlg : public QDialog {
public:
    // The "不限" box of place p is kFreeBoxId + 11 p, the box of digit d kFreeBoxId + 11 p + 1 + d;
    // OK is 1, Cancel 2.
    static constexpr int kFreeBoxId = 8058;

    // How a filter editor looks; the texts are the editor's own and outlive it.
    struct Look {
        const wchar_t* title;
        const wchar_t* const* placeNames;  // one a place, place 0 first
        int places;                        // 1 to 10
        int columnLeft;                    // dialog units
        int columnStep;
        int labelWidth;
        bool highestLeft;          // the highest place in the leftmost column
        const char* leadingLabel;  // shown before the columns ("0."), or null
        bool okIsDefault;          // Enter presses OK
    };

    DigitFilterDlg(const Look& look, QWidget* parent);
    ~DigitFilterDlg() override;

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

    Look m_look;
    std::vector<QCheckBox*> m_free;
    std::vector<std::array<QCheckBox*, 10>> m_digit;
    std::string m_generated;
};
