/*
 * Lets the user say how one formula variable gets its value: from a range or from a relation to
 * other letters. All edits go into the dialog's own copy of the row, which Init fills and Generate
 * hands out, so the caller's row stays untouched until Generate is called. The two setting buttons
 * open a further modal dialog each, take its result into that copy unless it was cancelled, and
 * redraw their texts. Switching the kind keeps the setting of the other kind, so both travel with
 * the row.
 */
#include "rulerows/lumdar/CZYLSConditionDlg.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "numdraw/KindDraw.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/CZYLSRelationDlg.h"
#include "rulerows/lumdar/LumdarControls.h"
#include "rulerows/xbutton/CXButton.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kDialogWidth = 260;
constexpr int kDialogHeight = 110;
constexpr unsigned kCentredLine = 0x8025;
// 提示：若X直接或间接依赖Y,则这里不能出现Y再直接或间接地依赖X
constexpr wchar_t kHint[] =
    L"\u63D0\u793A\uFF1A\u82E5X\u76F4\u63A5\u6216\u95F4\u63A5\u4F9D\u8D56Y,\u5219\u8FD9"
    L"\u91CC\u4E0D\u80FD\u51FA\u73B0Y\u518D\u76F4\u63A5\u6216\u95F4\u63A5\u5730\u4F9D"
    L"\u8D56X";

// Writes each ampersand twice and leaves the other characters alone: "A&B" becomes "A&&B", and
// empty text stays empty.
std::wstring DoubledAmpersands(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'&')
            out += L'&';
    }
    return out;
}

}  // namespace

CZYLSConditionDlg::CZYLSConditionDlg(QWidget* parent) : QDialog(parent) {
    // The controls must exist first, because OnInitDialog uses the radio and setting buttons
    // without a null check.
    BuildControls();
    OnInitDialog();
}

CZYLSConditionDlg::~CZYLSConditionDlg() = default;

void CZYLSConditionDlg::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(Text(L"\u81EA\u5B9A\u4E49 \u6761\u4EF6\u8BBE\u5B9A"));  // 自定义 条件设定
    const DialogUnits du(font());
    auto* kinds = new QButtonGroup(this);
    m_rangeKind =
        PlaceControl(new QRadioButton(Text(L"\u8303\u56F4\u8BBE\u5B9A"), this),  // 范围设定
                     du, Place{8, 12, 70, 10}, IDC_RANGE_KIND);
    m_dependencyKind = PlaceControl(
        new QRadioButton(Text(L"\u4F9D\u8D56\u5173\u7CFB\u8BBE\u5B9A"), this),  // 依赖关系设定
        du, Place{8, 36, 70, 10}, IDC_DEPENDENCY_KIND);
    kinds->addButton(m_rangeKind);
    kinds->addButton(m_dependencyKind);
    m_range = PlaceControl(new CXButton(this), du, Place{80, 8, 172, 18}, IDC_RANGE);
    m_dependency = PlaceControl(new CXButton(this), du, Place{80, 32, 172, 18}, IDC_DEPENDENCY);
    auto* hint = PlaceControl(new QLabel(Text(kHint), this), du, Place{8, 56, 244, 20});
    hint->setWordWrap(true);
    auto* ok = PlaceControl(new QPushButton(Text(L" " + std::wstring(lumdar::kSave)), this), du,
                            Place{60, 88, 50, 14}, 1);
    auto* cancel =
        PlaceControl(new QPushButton(Text(lumdar::kCancel), this), du, Place{150, 88, 50, 14}, 2);
    // The clicked signal comes from the user's click, not from setChecked, so OnInitDialog has to
    // call the handler itself after choosing a radio button.
    connect(m_rangeKind, &QRadioButton::clicked, this, [this] { OnBnClickedRadio(); });
    connect(m_dependencyKind, &QRadioButton::clicked, this, [this] { OnBnClickedRadio(); });
    connect(m_range, &QPushButton::clicked, this, [this] { OnBnClickedRange(); });
    connect(m_dependency, &QPushButton::clicked, this, [this] { OnBnClickedDependency(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

// Can be called again for another row: the controls are refreshed from m_row each time. An int
// thrown while copying ends in a notice, and the refresh still runs.
void CZYLSConditionDlg::Init(const FormulaCoreRow& row) {
    try {
        m_row = row;
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
    OnInitDialog();
}

void CZYLSConditionDlg::Generate(FormulaCoreRow& row) const {
    try {
        row = m_row;
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
}

void CZYLSConditionDlg::OnInitDialog() {
    // Any kind other than kRange is shown as a dependency, and the handler call below then stores
    // kDependency in m_row.
    if (m_row.m_nKind == FormulaCoreRow::kRange)
        m_rangeKind->setChecked(true);
    else
        m_dependencyKind->setChecked(true);
    OnBnClickedRadio();
    UpdateButtons();
}

// Writes the chosen kind straight into m_row, so OK and Generate need not read the radio buttons
// again. Only the kind changes; range and relation keep their values.
void CZYLSConditionDlg::OnBnClickedRadio() {
    const bool range = m_rangeKind->isChecked();
    const bool dependency = m_dependencyKind->isChecked();
    if (range)
        m_row.m_nKind = FormulaCoreRow::kRange;
    if (dependency)
        m_row.m_nKind = FormulaCoreRow::kDependency;
    m_range->setEnabled(range);
    m_dependency->setEnabled(dependency);
}

// Must run after each change of the range, the comparison or the relation, since the buttons do
// not follow m_row by themselves. For letter A, comparison ＝ and relation B+C the dependency
// button gets "A＝B+C".
void CZYLSConditionDlg::UpdateButtons() {
    m_range->SetDraw(std::make_unique<YLSRangeDraw>(m_row.m_range), 0, 0,
                     std::wstring(1, m_row.m_letter) + L" \u2208 ");
    m_dependency->SetDraw(
        std::wstring(1, m_row.m_letter) + m_row.m_cmp + DoubledAmpersands(m_row.m_relation), 0, 0,
        kCentredLine);
}

void CZYLSConditionDlg::OnBnClickedRange() {
    CLumdarDlg dlg(this);
    dlg.Init(m_row.m_range, CLumdarDlg::kRange, CLumdarDlg::kAllKinds);
    // The result is taken only in range mode, the one mode in which Generate writes to a YLSRange.
    if (plat::RunModal(dlg) == plat::IDCANCEL || dlg.GetMode() != CLumdarDlg::kRange)
        return;
    dlg.Generate(m_row.m_range);
    UpdateButtons();
}

void CZYLSConditionDlg::OnBnClickedDependency() {
    CZYLSRelationDlg dlg(this);
    dlg.Init(m_row.m_letter, m_row.m_cmp, m_row.m_relation, m_row.m_allowed);
    if (plat::RunModal(dlg) == plat::IDCANCEL)
        return;
    m_row.m_cmp = dlg.Comparison();
    m_row.m_relation = dlg.Relation();
    // The letters are derived from the relation, so they are computed anew whenever the relation
    // is replaced; otherwise the row would still list the letters of the old one.
    m_row.m_relationLetters = FormulaCoreRow::RelationLettersOf(m_row.m_relation);
    UpdateButtons();
}

void CZYLSConditionDlg::OnBnClickedOk() {
    // Only the chosen kind is checked: with the range kind an empty relation is accepted.
    if (m_row.m_nKind == FormulaCoreRow::kDependency && m_row.m_relation.empty()) {
        // 若选择函数依赖关系，请设定具体内容！
        SendUserNotice(
            L"\u82E5\u9009\u62E9\u51FD\u6570\u4F9D\u8D56\u5173\u7CFB\uFF0C\u8BF7"
            L"\u8BBE\u5B9A\u5177\u4F53\u5185\u5BB9\uFF01");
        return;
    }
    done(plat::IDOK);
}

// Qt also calls this for Escape and for closing the window, so these end with the same IDCANCEL
// that callers compare with.
void CZYLSConditionDlg::reject() {
    done(plat::IDCANCEL);
}
