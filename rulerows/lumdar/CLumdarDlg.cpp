/*
 * Edits the allowed ranges for positive integers, decimals and fractions, together with the range
 * for intermediate values. Init copies the part of a row that the mode selects, or a single range,
 * into the dialog's own members and then sets the controls from them. The part buttons open a
 * further editor on one member range, and the radio buttons decide which controls are usable. OK
 * reads the remaining controls, checks everything and closes; Generate then copies the members
 * back under the same mode. Callers must therefore call Init first and Generate after the dialog
 * has ended with OK.
 */
#include "rulerows/lumdar/CLumdarDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/lumdar/LumdarControls.h"
#include "rulerows/lumdar/YLSUnitRange.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kDialogWidth = 316;
constexpr int kDialogHeight = 222;

// What each part button edits: its id, caption, the title and mode of its editor.
struct PartInfo {
    int id;
    const wchar_t* caption;
    const wchar_t* title;
    int mode;
};
const wchar_t kIntRangeCaption[] = L"\u6574\u6570\u8303\u56F4";  // 整数范围
// The order must follow the Part values: the same index picks the entry here, the button's place
// and, through PartOf, the range that is edited.
constexpr PartInfo kPartInfo[CLumdarDlg::kParts] = {
    {CLumdarDlg::IDC_ZS, kIntRangeCaption, L"\u6B63\u6574\u6570", YLSUnitRange::kPlain},  // 正整数
    {CLumdarDlg::IDC_XS_Z, kIntRangeCaption, L"\u6B63\u5C0F\u6570--\u6574\u6570\u90E8\u5206",
     YLSUnitRange::kPlain},                              // 正小数--整数部分
    {CLumdarDlg::IDC_XS_X, L"\u5C0F\u6570\u8303\u56F4",  // 小数范围
     L"\u6B63\u5C0F\u6570--\u5C0F\u6570\u90E8\u5206", YLSUnitRange::kDecimalDigits},
    {CLumdarDlg::IDC_FS_Z, kIntRangeCaption, L"\u6B63\u5206\u6570--\u6574\u6570\u90E8\u5206",
     YLSUnitRange::kPlain},                               // 正分数--整数部分
    {CLumdarDlg::IDC_FS_FZ, L"\u5206\u5B50\u8303\u56F4",  // 分子范围
     L"\u6B63\u5206\u6570--\u5206\u5B50\u90E8\u5206", YLSUnitRange::kPlain},
    {CLumdarDlg::IDC_FS_FM, L"\u5206\u6BCD\u8303\u56F4",  // 分母范围
     L"\u6B63\u5206\u6570--\u5206\u6BCD\u90E8\u5206", YLSUnitRange::kDenominator},
    {CLumdarDlg::IDC_MID, L"\u6709\u7406\u6570\u8303\u56F4",                  // 有理数范围
     L"\u4E2D\u95F4\u503C-\u6709\u7406\u6570", YLSUnitRange::kIntermediate},  // 中间值-有理数
};

// "请检查 " + what + " 范围"
void NoticeCheck(const wchar_t* what) {
    SendUserNotice(L"\u8BF7\u68C0\u67E5 " + std::wstring(what) + L" \u8303\u56F4");
}

void EnableAll(std::initializer_list<QWidget*> widgets, bool enable) {
    for (QWidget* w : widgets)
        w->setEnabled(enable);
}

}  // namespace

// The controls must exist before OnInitDialog sets them. Calling it here gives the dialog a
// consistent state from the default members even before Init.
CLumdarDlg::CLumdarDlg(QWidget* parent) : QDialog(parent) {
    BuildControls();
    OnInitDialog();
}

CLumdarDlg::~CLumdarDlg() = default;

void CLumdarDlg::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(Text(L"\u6B63\u6709\u7406\u6570 \u8BBE\u5B9A"));  // 正有理数 设定
    const DialogUnits du(font());
    PlaceControl(new QGroupBox(Text(L"\u7B97\u5F0F\u4E2D \u663E\u793A\u7684\u6570\u5B57"
                                    L"\u9650\u5B9A"),  // 算式中 显示的数字限定
                               this),
                 du, Place{7, 4, 302, 124});
    // The five radio buttons share the dialog as parent, and Qt would let such siblings exclude
    // one another. One group for the kinds and another for the limits keeps the two choices
    // independent.
    auto* kinds = new QButtonGroup(this);
    const wchar_t* names[3] = {L"\u6B63\u6574\u6570", L"\u6B63\u5C0F\u6570",  // 正整数, 正小数
                               L"\u6B63\u5206\u6570"};                        // 正分数
    const int ids[3] = {IDC_INTEGER_KIND, IDC_DECIMAL_KIND, IDC_FRACTION_KIND};
    const int tops[3] = {18, 40, 82};
    for (int i = 0; i < 3; ++i) {
        m_kind[i] = PlaceControl(new QRadioButton(Text(names[i]), this), du,
                                 Place{14, tops[i], 48, 10}, ids[i]);
        kinds->addButton(m_kind[i]);
        connect(m_kind[i], &QRadioButton::clicked, this, [this] { OnBnClickedRadio(); });
    }
    const Place partPlaces[kParts] = {{66, 16, 110, 14}, {66, 38, 90, 14},  {166, 38, 90, 14},
                                      {66, 80, 80, 14},  {156, 72, 90, 12}, {156, 88, 90, 12},
                                      {90, 148, 110, 14}};
    for (int p = 0; p < kParts; ++p) {
        m_part[p] = PlaceControl(new QPushButton(this), du, partPlaces[p], kPartInfo[p].id);
        // Push buttons in a QDialog take Enter when focused unless this is off; without it Enter
        // could open an editor where the default button is meant.
        m_part[p]->setAutoDefault(false);
        connect(m_part[p], &QPushButton::clicked, this,
                [this, p] { OnPartButton(static_cast<Part>(p)); });
    }
    PlaceControl(new QLabel(QStringLiteral("."), this), du, Place{158, 41, 6, 8});
    m_places = PlaceControl(new QSpinBox(this), du, Place{66, 56, 28, 13}, IDC_PLACES);
    m_places->setRange(1, 9);
    PlaceControl(new QLabel(Text(L"\u4F4D\u5C0F\u6570\uFF0C"), this), du,  // 位小数，
                 Place{96, 59, 40, 8});
    PlaceControl(new QLabel(Text(L"\u672B"), this), du, Place{136, 59, 10, 8});  // 末
    m_recurring = PlaceControl(new QSpinBox(this), du, Place{146, 56, 28, 13}, IDC_RECURRING);
    // Zero stands for no recurring digits. That the recurring digits do not outnumber the places
    // is checked on OK, not by the boxes.
    m_recurring->setRange(0, 9);
    PlaceControl(new QLabel(Text(L"\u4F4D\u5FAA\u73AF\u3002"), this), du,  // 位循环。
                 Place{176, 59, 40, 8});
    const wchar_t* conds[4] = {L"\u6216 \u5206\u5B50<\u5206\u6BCD",  // 或 分子<分母
                               L"\u6216 \u5206\u5B50=\u5206\u6BCD",  // 或 分子=分母
                               L"\u6216 \u5206\u5B50>\u5206\u6BCD",  // 或 分子>分母
                               L"\u4E14 \u6700\u7B80\u5206\u6570"};  // 且 最简分数
    // The position in these arrays is the bit in the fraction's condition flags: 0 for less, 1 for
    // equal, 2 for greater, 3 for lowest terms. InitFSCondition and OnBnClickedOk both rely on
    // this order.
    const int condIds[4] = {IDC_LESS, IDC_EQUAL, IDC_GREATER, IDC_LOWEST};
    for (int i = 0; i < 4; ++i)
        m_cond[i] = PlaceControl(new QCheckBox(Text(conds[i]), this), du,
                                 Place{14 + 72 * i, 108, 70, 10}, condIds[i]);

    PlaceControl(new QGroupBox(Text(L"\u7B97\u5F0F\u4E2D \u8BA1\u7B97\u4E2D\u95F4\u503C"
                                    L"\uFF08\u6709\u7406\u6570\uFF09\u8303\u56F4\u7684\u8BBE"
                                    L"\u5B9A"),  // 算式中 计算中间值（有理数）范围的设定
                               this),
                 du, Place{7, 134, 302, 62});
    auto* limits = new QButtonGroup(this);
    m_explicit = PlaceControl(new QRadioButton(Text(L"\u6709\u7406\u6570\u8303\u56F4"), this), du,
                              Place{14, 150, 70, 10}, IDC_EXPLICIT);  // 有理数范围
    m_defaultLimit = PlaceControl(new QRadioButton(Text(L"\u9ED8\u8BA4\u9650\u5B9A"), this), du,
                                  Place{14, 168, 70, 10}, IDC_DEFAULT_LIMIT);  // 默认限定
    // Either button runs the same handler, which turns the intermediate range button on for the
    // explicit limit and off for the default one.
    for (QRadioButton* r : {m_explicit, m_defaultLimit}) {
        limits->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this] { OnBnClickedRadio(); });
    }
    // 默认限定：指的是最终值所在的有理数区间。比如最终值设定为10.234到101.456，如果选定默认限定，
    // 中间计算值将限定在[10,102]的有理数区间内。
    auto* hint = PlaceControl(
        new QLabel(Text(L"\u9ED8\u8BA4\u9650\u5B9A\uFF1A\u6307\u7684\u662F\u6700\u7EC8\u503C"
                        L"\u6240\u5728\u7684\u6709\u7406\u6570\u533A\u95F4\u3002\u6BD4\u5982"
                        L"\u6700\u7EC8\u503C\u8BBE\u5B9A\u4E3A10.234\u5230101.456\uFF0C\u5982"
                        L"\u679C\u9009\u5B9A\u9ED8\u8BA4\u9650\u5B9A\uFF0C\u4E2D\u95F4\u8BA1"
                        L"\u7B97\u503C\u5C06\u9650\u5B9A\u5728[10,102]\u7684\u6709\u7406\u6570"
                        L"\u533A\u95F4\u5185\u3002"),
                   this),
        du, Place{90, 164, 214, 28});
    hint->setWordWrap(true);

    auto* ok =
        PlaceControl(new QPushButton(Text(lumdar::kSave), this), du, Place{90, 202, 50, 14}, 1);
    auto* cancel =
        PlaceControl(new QPushButton(Text(lumdar::kCancel), this), du, Place{176, 202, 50, 14}, 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

// Loads what the mode selects: a side's range with its intermediate range and limit, or for kValue
// the intermediate range and limit alone, leaving m_range as it was. The controls are refreshed
// even after a fault in copying.
void CLumdarDlg::Init(const ZYLSCoreRow& row, int mode) {
    try {
        m_mode = mode;
        if (mode == kLeft || mode == kRight) {
            const bool left = mode == kLeft;
            m_range = left ? row.DL : row.DR;
            m_mid = left ? row.ML : row.MR;
            m_limit = (left ? row.ML_A : row.MR_A) ? 1 : 0;
        } else if (mode == kValue) {
            m_mid = row.MV;
            m_limit = row.MV_A ? 1 : 0;
        }
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
    OnInitDialog();
}

// The counterpart of Init for a row. It writes the members back to the places that the mode read
// them from, so the mode must not change in between.
void CLumdarDlg::Generate(ZYLSCoreRow& row) const {
    try {
        if (m_mode == kLeft || m_mode == kRight) {
            const bool left = m_mode == kLeft;
            (left ? row.DL : row.DR) = m_range;
            (left ? row.ML : row.MR) = m_mid;
            (left ? row.ML_A : row.MR_A) = m_limit == 1;
        } else if (m_mode == kValue) {
            row.MV = m_mid;
            row.MV_A = m_limit == 1;
        }
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
}

// The kinds are a set of bits saying which rows of controls may be used. They are stored in any
// mode, while the range is taken over only in kRange.
void CLumdarDlg::Init(const YLSRange& range, int mode, int kinds) {
    m_mode = mode;
    m_kinds = kinds;
    if (mode == kRange) {
        try {
            m_range = range;
        } catch (int) {
            lumdar::NoticeFaultyNumbers();
        }
    }
    OnInitDialog();
}

void CLumdarDlg::Generate(YLSRange& range) const {
    // In the other modes the caller's range stays as it is.
    if (m_mode != kRange)
        return;
    try {
        range = m_range;
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
}

// Bit i of the flags ticks box i: a value of 9, which is 1 + 8, ticks less and lowest terms.
void CLumdarDlg::InitFSCondition() {
    for (int i = 0; i < 4; ++i)
        m_cond[i]->setChecked((m_range.m_FS.m_C >> i) & 1);
}

// An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for a
// moment around each one. Kind 0 then leaves no button checked.
void CLumdarDlg::SetKindRadio(int kind) {
    for (QRadioButton* r : m_kind) {
        r->group()->setExclusive(false);
        r->setChecked(false);
        r->group()->setExclusive(true);
    }
    if (kind)
        m_kind[kind == YLS::kInteger ? 0 : kind == YLS::kDecimal ? 1 : 2]->setChecked(true);
}

// Brings the controls in line with the members. The rows are first enabled by the permitted kinds;
// OnBnClickedRadio then narrows the fields to the chosen kind. It has to be called directly,
// because setChecked does not emit clicked.
void CLumdarDlg::OnInitDialog() {
    InitFSCondition();
    // Values outside the box's range are shown at the nearest limit, so 0 places appears as 1, and
    // OK stores the shown value.
    m_places->setValue(std::clamp(m_range.m_XS.B, 1, 9));
    m_recurring->setValue(std::clamp(m_range.m_XS.CB, 0, 9));
    (m_limit == 1 ? m_defaultLimit : m_explicit)->setChecked(true);
    UpdateButtonText();
    EnableZSRow(m_kinds & kIntegerKind);
    EnableXSRow(m_kinds & kDecimalKind);
    EnableFSRow(m_kinds & kFractionKind);
    EnableAll({m_explicit, m_defaultLimit, m_part[kMid]}, true);
    // Here only the intermediate range and its limit are edited. With no kind checked,
    // OnBnClickedRadio leaves the stored kind alone and just sets the intermediate range button.
    if (m_mode == kValue) {
        EnableZSRow(false);
        EnableXSRow(false);
        EnableFSRow(false);
        SetKindRadio(0);
        OnBnClickedRadio();
        return;
    }
    SetKindRadio(m_range.Kind());
    // A plain range has no intermediate part, so those three controls are turned off again after
    // they were enabled above.
    if (m_mode == kRange) {
        OnBnClickedRadio();
        EnableAll({m_explicit, m_defaultLimit, m_part[kMid]}, false);
        return;
    }
    OnBnClickedRadio();
}

void CLumdarDlg::EnableZSRow(bool enable) {
    EnableAll({m_kind[0], m_part[kZS]}, enable);
}

void CLumdarDlg::EnableXSRow(bool enable) {
    EnableAll({m_kind[1], m_part[kXS_Z], m_part[kXS_X], m_places, m_recurring}, enable);
}

void CLumdarDlg::EnableFSRow(bool enable) {
    EnableAll({m_kind[2], m_part[kFS_Z], m_part[kFS_FZ], m_part[kFS_FM], m_cond[0], m_cond[1],
               m_cond[2], m_cond[3]},
              enable);
}

// Stores the checked kind at once and enables its fields alone. The kind buttons themselves are
// not touched, so those disabled by the permitted kinds stay disabled. With none checked the
// stored kind remains.
void CLumdarDlg::OnBnClickedRadio() {
    if (m_kind[0]->isChecked()) {
        m_range.WO = YLS::kInteger;
        m_part[kZS]->setEnabled(true);
        EnableAll({m_part[kXS_Z], m_part[kXS_X], m_places, m_recurring, m_part[kFS_Z],
                   m_part[kFS_FZ], m_part[kFS_FM], m_cond[0], m_cond[1], m_cond[2], m_cond[3]},
                  false);
    } else if (m_kind[1]->isChecked()) {
        m_range.WO = YLS::kDecimal;
        EnableAll({m_part[kXS_Z], m_part[kXS_X], m_places, m_recurring}, true);
        EnableAll({m_part[kZS], m_part[kFS_Z], m_part[kFS_FZ], m_part[kFS_FM], m_cond[0], m_cond[1],
                   m_cond[2], m_cond[3]},
                  false);
    } else if (m_kind[2]->isChecked()) {
        m_range.WO = YLS::kFraction;
        EnableAll({m_part[kFS_Z], m_part[kFS_FZ], m_part[kFS_FM], m_cond[0], m_cond[1], m_cond[2],
                   m_cond[3]},
                  true);
        EnableAll({m_part[kZS], m_part[kXS_Z], m_part[kXS_X], m_places, m_recurring}, false);
    }
    // In kRange the button is left alone, or a click on a kind would bring back what OnInitDialog
    // turned off.
    if (m_mode != kRange)
        m_part[kMid]->setEnabled(m_explicit->isChecked());
}

// Returns a reference into the dialog's members, so that an editor's result lands directly in the
// range it came from. Any value not listed, kMid among them, gives the intermediate range.
ZSRange& CLumdarDlg::PartOf(Part part) {
    switch (part) {
        case kZS:
            return m_range.m_ZS;
        case kXS_Z:
            return m_range.m_XS.m_ZS;
        case kXS_X:
            return m_range.m_XS.m_XS;
        case kFS_Z:
            return m_range.m_FS.m_ZS;
        case kFS_FZ:
            return m_range.m_FS.m_FZ;
        case kFS_FM:
            return m_range.m_FS.m_FM;
        default:
            return m_mid;
    }
}

void CLumdarDlg::UpdateButtonText() {
    for (int p = 0; p < kParts; ++p)
        m_part[p]->setText(Text(PartOf(static_cast<Part>(p)).GetText()));
}

void CLumdarDlg::OnPartButton(Part part) {
    // The part is used as an index into kPartInfo, so values outside the table are turned away
    // first.
    if (part < 0 || part >= kParts)
        return;
    YLSUnitRange editor(this);
    editor.Init(kPartInfo[part].mode, kPartInfo[part].title, PartOf(part));
    // The range is written back only after this test, so a cancelled editor changes nothing.
    if (plat::RunModal(editor) == plat::IDCANCEL)
        return;
    editor.Generate(PartOf(part));
    UpdateButtonText();
}

// Reads the controls into the members and checks them in a fixed order. The first failure shows
// its notice and returns with the dialog open, the values read so far being kept. Every kind is
// checked, not just the chosen one, so a bad decimal range stops an integer setting too.
void CLumdarDlg::OnBnClickedOk() {
    // Takes in text that is still being typed before value() is read.
    m_places->interpretText();
    m_recurring->interpretText();
    XSRange& xs = m_range.m_XS;
    xs.B = m_places->value();
    xs.CB = m_recurring->value();
    m_limit = m_defaultLimit->isChecked() ? 1 : 0;

    if (!m_range.m_ZS.IsValid()) {
        NoticeCheck(L"\u6574\u6570");  // 整数
        return;
    }
    // The recurring digits are the last of the decimal places, so they cannot outnumber them. The
    // decimal part's upper end must fit in those places: with 2 places 99 passes and 100 is
    // refused.
    if (!xs.m_ZS.IsValid() || !xs.m_XS.IsValid() || xs.CB > xs.B ||
        xs.m_XS.m_to >= static_cast<int64_t>(std::pow(10, xs.B))) {
        NoticeCheck(L"\u5C0F\u6570");  // 小数
        return;
    }
    int flags = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_cond[i]->isChecked())
            flags |= 1 << i;
    }
    m_range.m_FS.m_C = flags;
    // The mask keeps the three comparisons and drops lowest terms. Ticking lowest terms alone
    // gives 8, and 8 & 7 is 0, so it is refused: no fraction would be allowed by size.
    if ((flags & 7) == 0) {
        // 分数-分子分母 大小关系至少指定一个
        SendUserNotice(
            L"\u5206\u6570-\u5206\u5B50\u5206\u6BCD "
            L"\u5927\u5C0F\u5173\u7CFB\u81F3\u5C11\u6307\u5B9A\u4E00\u4E2A");
        return;
    }
    // Starts as false, so a check that throws an int counts as a failed one. The denominator's
    // lower end is tested for at least 1 before the whole fraction range is evaluated.
    bool fractionValid = false;
    try {
        fractionValid = m_range.m_FS.m_FM.IsValid() && m_range.m_FS.m_FM.m_from >= 1 &&
                        m_range.m_FS.IsValid(false);
    } catch (int) {
    }
    if (!fractionValid) {
        NoticeCheck(L"\u5206\u6570");  // 分数
        return;
    }
    if (!m_mid.IsValid()) {
        NoticeCheck(L"\u4E2D\u95F4\u503C");  // 中间值
        return;
    }
    // Reached only when every check has passed; closes the dialog with the result that stands for
    // OK.
    done(plat::IDOK);
}

// Escape and the window's close button also arrive here in a QDialog. Ending with plat::IDCANCEL
// gives them the same result as the cancel button, in place of Qt's own rejected code.
void CLumdarDlg::reject() {
    done(plat::IDCANCEL);
}
