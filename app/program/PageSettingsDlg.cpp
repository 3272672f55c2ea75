/*
 * Builds the page settings dialog and moves a settings record into its controls and back. The
 * constructor creates the margin, header and font groups and then calls Init, so the controls show
 * the default record until a caller passes another. Init keeps a copy of the record and fills the
 * controls; Generate starts from that copy and overlays what the controls hold. The buttons only
 * end the dialog with a result code, so a caller reads the edits through Generate. Both directions
 * reach the fonts through one ordered list, which the row labels must match.
 */
#include "app/program/PageSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "page/widgets/CellToolbar.h"
#include "platform/runtime/MessageBox.h"

namespace {

// The record's fonts in the dialog's order.
std::array<FontSettingsData*, CPageSettings::kFonts> Fonts(PageSettingsData& s) {
    // The pointers lead into the caller's record, so it must outlive the array; Generate relies on
    // this to write through them.
    return {&s.headTitleFont, &s.headContentFont, &s.sectionTitleFont, &s.sectionContentFont};
}

// The array's order must follow the Side values, since side is used directly as an index, with no
// range check.
int Blank(const PageSettingsData& s, CPageSettings::Side side) {
    const int mm[] = {s.topBlank, s.bottomBlank, s.leftBlank, s.rightBlank};
    return mm[side];
}

}  // namespace

CPageSettings::CPageSettings(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("页面设置"));
    auto* layout = new QVBoxLayout(this);

    auto* blankBox = new QGroupBox(QStringLiteral("页边距（毫米）"), this);
    auto* blankGrid = new QGridLayout(blankBox);
    // Same order as the Side values; a swapped label would have the user edit another margin.
    const QString sides[kSides] = {QStringLiteral("上"), QStringLiteral("下"), QStringLiteral("左"),
                                   QStringLiteral("右")};
    for (int side = 0; side < kSides; ++side) {
        blanks_[side] = new QSpinBox(blankBox);
        // A spin box clamps what it is given, so a stored margin outside 0 to kMaxBlank comes back
        // from Generate as the nearer limit.
        blanks_[side]->setRange(0, kMaxBlank);
        // Each side takes two columns, label then box: side 2 uses columns 4 and 5.
        blankGrid->addWidget(new QLabel(sides[side], blankBox), 0, side * 2);
        blankGrid->addWidget(blanks_[side], 0, side * 2 + 1);
    }
    layout->addWidget(blankBox);

    auto* headBox = new QGroupBox(QStringLiteral("页眉"), this);
    auto* headGrid = new QGridLayout(headBox);
    headShown_ = new QCheckBox(QStringLiteral("显示页眉"), headBox);
    title_ = new QLineEdit(headBox);
    titleDaan_ = new QLineEdit(headBox);
    headGrid->addWidget(headShown_, 0, 0, 1, 2);
    headGrid->addWidget(new QLabel(QStringLiteral("题目标题"), headBox), 1, 0);
    headGrid->addWidget(title_, 1, 1);
    headGrid->addWidget(new QLabel(QStringLiteral("答案标题"), headBox), 2, 0);
    headGrid->addWidget(titleDaan_, 2, 1);
    // Rows 0 to 2 hold the check box and the two titles, hence the offset of 3.
    for (int n = 0; n < PageSettingsData::kHeadLines; ++n) {
        lines_[n].shown = new QCheckBox(QStringLiteral("第 %1 行").arg(n + 1), headBox);
        lines_[n].text = new QLineEdit(headBox);
        headGrid->addWidget(lines_[n].shown, 3 + n, 0);
        headGrid->addWidget(lines_[n].text, 3 + n, 1);
    }
    layout->addWidget(headBox);

    auto* fontBox = new QGroupBox(QStringLiteral("字体"), this);
    auto* fontGrid = new QGridLayout(fontBox);
    // Must keep the order of Fonts(), because the same index picks the label, the controls and the
    // record's font.
    const QString fontNames[kFonts] = {QStringLiteral("页眉标题"), QStringLiteral("页眉内容"),
                                       QStringLiteral("大题标题"), QStringLiteral("题目内容")};
    const QStringList families = QFontDatabase::families();
    for (int font = 0; font < kFonts; ++font) {
        FontControls& c = fonts_[font];
        c.name = new QComboBox(fontBox);
        c.name->setEditable(true);  // empty: the page's default face
        c.name->addItems(families);
        c.size = new QComboBox(fontBox);
        for (int i = 0; i < CellToolbar::kFontSizes; ++i)
            c.size->addItem(QString::fromStdWString(CellToolbar::FontSizeText(i)));
        c.bold = new QCheckBox(QStringLiteral("粗体"), fontBox);
        c.italic = new QCheckBox(QStringLiteral("斜体"), fontBox);
        c.underline = new QCheckBox(QStringLiteral("下划线"), fontBox);
        fontGrid->addWidget(new QLabel(fontNames[font], fontBox), font, 0);
        fontGrid->addWidget(c.name, font, 1);
        fontGrid->addWidget(c.size, font, 2);
        fontGrid->addWidget(c.bold, font, 3);
        fontGrid->addWidget(c.italic, font, 4);
        fontGrid->addWidget(c.underline, font, 5);
    }
    layout->addWidget(fontBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Ends with the platform's codes, so the caller compares the dialog's result with plat::IDOK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::IDCANCEL); });
    Init(settings_);
}

void CPageSettings::Init(const PageSettingsData& settings) {
    settings_ = settings;
    for (int side = 0; side < kSides; ++side)
        blanks_[side]->setValue(::Blank(settings, static_cast<Side>(side)));
    headShown_->setChecked(settings.headShown);
    title_->setText(QString::fromStdWString(settings.title));
    titleDaan_->setText(QString::fromStdWString(settings.titleDaan));
    for (int n = 0; n < PageSettingsData::kHeadLines; ++n) {
        lines_[n].shown->setChecked(settings.headLines[n].enabled);
        lines_[n].text->setText(QString::fromStdWString(settings.headLines[n].text));
    }
    // Taken from the member copy because Fonts needs a record it may modify, and the parameter is
    // const.
    const auto fonts = Fonts(settings_);
    for (int font = 0; font < kFonts; ++font) {
        const FontSettingsData& f = *fonts[font];
        FontControls& c = fonts_[font];
        // As the box is editable, a face missing from this machine's list still appears as text
        // and is returned unchanged.
        c.name->setCurrentText(QString::fromStdWString(f.name));
        // The stored size is an index into the size list. One outside the list selects nothing
        // (-1), which Generate takes as "keep the stored size".
        c.size->setCurrentIndex(f.size >= 0 && f.size < c.size->count() ? f.size : -1);
        c.bold->setChecked(f.type & 0x1);
        c.italic->setChecked(f.type & 0x2);
        c.underline->setChecked(f.type & 0x4);
    }
}

PageSettingsData CPageSettings::Generate() const {
    // Starting from the copy carries over whatever the dialog has no control for; settings_ itself
    // stays as Init left it.
    PageSettingsData s = settings_;
    s.topBlank = blanks_[kTop]->value();
    s.bottomBlank = blanks_[kBottom]->value();
    s.leftBlank = blanks_[kLeft]->value();
    s.rightBlank = blanks_[kRight]->value();
    s.headShown = headShown_->isChecked();
    s.title = title_->text().toStdWString();
    s.titleDaan = titleDaan_->text().toStdWString();
    for (int n = 0; n < PageSettingsData::kHeadLines; ++n) {
        s.headLines[n].enabled = lines_[n].shown->isChecked();
        s.headLines[n].text = lines_[n].text->text().toStdWString();
    }
    const auto fonts = Fonts(s);
    for (int font = 0; font < kFonts; ++font) {
        FontSettingsData& f = *fonts[font];
        const FontControls& c = fonts_[font];
        f.name = c.name->currentText().toStdWString();
        // With no entry selected, a size such as -1 survives instead of being replaced.
        if (c.size->currentIndex() >= 0)
            f.size = c.size->currentIndex();
        // Bits beyond the three styles stay as they were.
        f.type = (f.type & ~0x7) | (c.bold->isChecked() ? 0x1 : 0) |
                 (c.italic->isChecked() ? 0x2 : 0) | (c.underline->isChecked() ? 0x4 : 0);
    }
    // For a type of 0xD, clearing bold and ticking italic gives 0x8 | 0x2 | 0x4 = 0xE: underline
    // and the extra bit 0x8 remain.
    return s;
}
