#pragma once
// The problem-type dialog (8047, "题型设定"): the kind of problems a rule makes and their
// difficulty. The caller copies a TiType in with load before DoModal and out with generate
// after IDOK.
//
// Controls: the difficulty trackbar 8087 (0 to the level's denominator; moving it sets the
// level and renews the caption, which shows the type's text); the radios normal 8065, column
// form 8069 and linear equation 8070; the fill-in-digits box 8077; the fill symbol combo 8010
// ("X", "(   )", "__") with its label 8088. Each kind is shown only when the record offers it
// (the equation with the combo and its label; the box with the fill-in offer).
//
// Enabling follows the radio that is checked, on opening as on every click: with normal or
// column form the box is enabled and the combo disabled; with the equation the box is
// unchecked and disabled and the combo enabled.
#include "foundation/records/TiType.h"
#include "rulecommon/ostrel/RuleDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

class OSTREL_API CTiTypeDlg : public CRuleDialog {
public:
    enum : int {
        IDD = 8047,
        IDC_NORMAL = 8065,
        IDC_COLUMN = 8069,
        IDC_EQUATION = 8070,
        IDC_FILL_DIGITS = 8077,
        IDC_FILL_SYMBOL = 8010,
        IDC_FILL_LABEL = 8088,
        IDC_DIFFICULTY = 8087,
    };

    explicit CTiTypeDlg(QWidget* parent = nullptr);
    ~CTiTypeDlg() override;

    // The offered kinds, the chosen kind, the fill-in-digits flag, the fill symbol and the
    // difficulty level, in and out.
    void load(const TiType& type);
    void generate(TiType& type) const;

    // Shows the offered kinds, checks the chosen one, sets the box, the combo ("X" for an
    // empty symbol), the trackbar and the caption, and enables by the checked radio.
    void OnInitDialog() override;

    // Level 0 of 3, kind 0, flag 0, symbol "X" at construction.
    TiType m_TiType;

protected:
    // Kind 2 when the equation radio is checked, else 1 for the column radio, else 0; the
    // box's state; the combo's text.
    void OnOK() override;

private:
    void EnableByKind();
    void OnDifficultyMoved(int position);
    void ShowCaption();

    QSlider* m_pDifficulty;
    QRadioButton* m_pNormal;
    QRadioButton* m_pColumn;
    QRadioButton* m_pEquation;
    QCheckBox* m_pFillDigits;
    QComboBox* m_pFillSymbol;
    QLabel* m_pFillLabel;
};
