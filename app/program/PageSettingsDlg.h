#pragma once
// The page settings dialog: the blanks of the paper (millimetres), the sheet head (shown or
// not, the title of the question sheet and of the answer sheet, five head lines each with a
// switch and a text) and the four fonts of head and sections (face, size index of the cell
// toolbar, bold, italic, underline). Init fills the controls from a settings record, Generate
// gives the record back with the edited values. Run it through plat::RunModal; OK ends it with
// IDOK, Cancel with IDCANCEL.
//
// It edits the page library's own settings record, so it sits here above the page library and
// not in platform/crindle, which the page library itself uses.
#include <QDialog>
#include <array>

#include "page/model/PageSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CPageSettings final : public QDialog {
public:
    enum Side : int { kTop, kBottom, kLeft, kRight, kSides };
    // The fonts in the record's order.
    enum Font : int { kHeadTitle, kHeadContent, kSectionTitle, kSectionContent, kFonts };
    static constexpr int kMaxBlank = 150;  // millimetres

    explicit CPageSettings(QWidget* parent = nullptr);

    void Init(const PageSettingsData& settings);
    // The record given to Init with the controls' values. A font size the size box does not
    // list stays as it was until another size is chosen.
    PageSettingsData Generate() const;

    QSpinBox* Blank(Side side) const { return blanks_[side]; }
    QCheckBox* HeadShown() const { return headShown_; }
    QLineEdit* Title() const { return title_; }
    QLineEdit* AnswerTitle() const { return titleDaan_; }
    QCheckBox* HeadLineShown(int line) const { return lines_[line].shown; }
    QLineEdit* HeadLineText(int line) const { return lines_[line].text; }
    QComboBox* FontName(Font font) const { return fonts_[font].name; }
    QComboBox* FontSize(Font font) const { return fonts_[font].size; }

private:
    struct LineControls {
        QCheckBox* shown;
        QLineEdit* text;
    };
    struct FontControls {
        QComboBox* name;
        QComboBox* size;
        QCheckBox* bold;
        QCheckBox* italic;
        QCheckBox* underline;
    };

    PageSettingsData settings_;
    std::array<QSpinBox*, kSides> blanks_;
    QCheckBox* headShown_;
    QLineEdit* title_;
    QLineEdit* titleDaan_;
    std::array<LineControls, PageSettingsData::kHeadLines> lines_;
    std::array<FontControls, kFonts> fonts_;
};
