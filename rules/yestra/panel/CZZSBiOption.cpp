/*
 * Edits a private copy of the comparison options, which the caller reads back after the dialog
 * closes. SetData puts the copy into the controls; from then on a range button writes its edited
 * range straight into the copy, a click on a relation's box reads the boxes into it, and the fill
 * marker is read by OnOK alone. UpdateControls rebuilds the range captions and enables each range
 * button by its box.
 */
#include "rules/yestra/panel/CZZSBiOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulerows/tessik/CZSUnitDlg.h"

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Edits a difference range in the range editor (mode 8); true unless cancelled.
bool EditRange(ZSRange& range) {
    // Declared before the editor, so it is destroyed after it and stays in force for the editor's
    // whole life.
    const ExchangeResourceHandle resources(L"Tessik.dll");
    CZSUnitDlg editor(nullptr);
    editor.Init(range, CZSUnitDlg::kDifference);
    if (plat::RunModal(editor) == plat::IDCANCEL)
        return false;
    editor.Generate(range);
    return true;
}

}  // namespace

CZZSBiOption::CZZSBiOption(QWidget* parent) : QDialog(parent) {
    // The font comes first: the dialog units below are measured from font().
    setFont(DialogFont());
    setWindowTitle(Text(L"\u4E0D\u7B49\u5F0F\u53C2\u6570\u8BBE\u5B9A"));  // 不等式参数设定
    const DialogUnits du(font());
    PlaceControl(new QGroupBox(Text(L"\u4E0D\u7B49\u5F0F\u7C7B\u578B\u8BBE\u5B9A"), this), du,
                 {7, 7, 230, 78});  // 不等式类型设定
    m_pSmall =
        PlaceControl(new QCheckBox(QStringLiteral("   <"), this), du, {15, 20, 30, 10}, IDC_SMALL);
    m_pEqual =
        PlaceControl(new QCheckBox(QStringLiteral("   ="), this), du, {15, 42, 30, 10}, IDC_EQUAL);
    m_pBig =
        PlaceControl(new QCheckBox(QStringLiteral("   >"), this), du, {15, 64, 30, 10}, IDC_BIG);
    PlaceControl(new QLabel(Text(L"\u5DEE\u503C\u8303\u56F4"), this), du, {55, 21, 40, 9});
    m_pSmallRange = PlaceControl(new QPushButton(this), du, {100, 18, 130, 14}, IDC_SMALL_RANGE);
    PlaceControl(new QLabel(Text(L"\u5DEE\u503C\u8303\u56F4"), this), du, {55, 65, 40, 9});
    m_pBigRange = PlaceControl(new QPushButton(this), du, {100, 62, 130, 14}, IDC_BIG_RANGE);
    // 答案中显示最终值
    m_pShow =
        PlaceControl(new QCheckBox(Text(L"\u7B54\u6848\u4E2D\u663E\u793A\u6700\u7EC8\u503C"), this),
                     du, {15, 92, 120, 10}, IDC_SHOW_VALUES);
    PlaceControl(new QLabel(Text(L"\u9898\u76EE\u586B\u5145\uFF1A"), this), du,
                 {15, 110, 40, 9});  // 题目填充：
    m_pFill = PlaceControl(new QComboBox(this), du, {60, 108, 60, 14}, IDC_FILL);
    m_pFill->setEditable(true);
    for (const wchar_t* item : {L"\u25CB", L"\uFF08  \uFF09", L"__"})
        m_pFill->addItem(Text(item));
    auto* save = PlaceControl(new QPushButton(Text(L"\u4FDD\u5B58"), this), du, {60, 130, 50, 14},
                              plat::IDOK);  // 保存
    auto* cancel = PlaceControl(new QPushButton(Text(L"\u53D6\u6D88"), this), du,
                                {130, 130, 50, 14}, plat::IDCANCEL);  // 取消
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(plat::IDCANCEL); });
    // clicked, unlike toggled, is not sent by setChecked. SetData depends on this: otherwise its
    // first setChecked could run ReadChecks, which would overwrite the other flags in m_Ad with
    // the boxes' old states before SetData had shown them.
    for (QCheckBox* box : {m_pSmall, m_pEqual, m_pBig})
        connect(box, &QCheckBox::clicked, this, [this] {
            ReadChecks();
            UpdateControls();
        });
    connect(m_pSmallRange, &QPushButton::clicked, this, [this] { OnSmallRange(); });
    connect(m_pBigRange, &QPushButton::clicked, this, [this] { OnBigRange(); });
    setFixedSize(du.X(244), du.Y(152));
    // Comes last, as it writes to the controls made above; passing m_Ad to itself just shows the
    // default options.
    SetData(m_Ad);
}

void CZZSBiOption::SetData(const ZZSBiAd& options) {
    m_Ad = options;
    // An empty marker shows the first item while m_Ad stays empty; OnOK then stores the text
    // shown.
    if (m_Ad.m_strReplace.empty())
        m_pFill->setCurrentIndex(0);
    else
        m_pFill->setEditText(Text(m_Ad.m_strReplace));
    m_pSmall->setChecked(m_Ad.m_bSmall);
    m_pEqual->setChecked(m_Ad.m_bEqual);
    m_pBig->setChecked(m_Ad.m_bBig);
    m_pShow->setChecked(m_Ad.m_bDisCalcResult);
    UpdateControls();
}

void CZZSBiOption::ReadChecks() {
    m_Ad.m_bSmall = m_pSmall->isChecked();
    m_Ad.m_bEqual = m_pEqual->isChecked();
    m_Ad.m_bBig = m_pBig->isChecked();
    m_Ad.m_bDisCalcResult = m_pShow->isChecked();
}

// The buttons follow the boxes, not m_Ad, so SetData calls this after setting them. A disabled
// button keeps its range in m_Ad.
void CZZSBiOption::UpdateControls() {
    // 小多少范围 / 大多少范围
    m_pSmallRange->setText(Text(L"\u5C0F\u591A\u5C11\u8303\u56F4 " + m_Ad.m_SmallRange.GetText()));
    m_pBigRange->setText(Text(L"\u5927\u591A\u5C11\u8303\u56F4 " + m_Ad.m_BigRange.GetText()));
    m_pSmallRange->setEnabled(m_pSmall->isChecked());
    m_pBigRange->setEnabled(m_pBig->isChecked());
}

void CZZSBiOption::OnSmallRange() {
    if (EditRange(m_Ad.m_SmallRange))
        UpdateControls();
}

void CZZSBiOption::OnBigRange() {
    if (EditRange(m_Ad.m_BigRange))
        UpdateControls();
}

// Everything is read before done, because the caller takes GetData once the modal run ends.
void CZZSBiOption::OnOK() {
    m_Ad.m_strReplace = m_pFill->currentText().toStdWString();
    ReadChecks();
    done(plat::IDOK);
}
