/*
 * Shows one unit as a tick box, a name and a range button, and writes the user's changes straight
 * into the caller's unit, with UpdateUI setting all three from it after each change.
 */
#include "rulerows/uniteditors/COneUnit.h"

#include <QCheckBox>
#include <QLabel>

#include "numdraw/KindDraw.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulerows/xbutton/CXButton.h"

COneUnit::COneUnit(QWidget* parent, OneUnit* unit, const UnitValueEditors& editors)
    : QWidget(parent), m_unit(unit), m_editors(editors) {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_enabled = PlaceControl(new QCheckBox(this), du, DialogPlace{2, 5, 10, 10}, IDC_ENABLED);
    m_name = PlaceControl(new QLabel(this), du, DialogPlace{14, 6, 32, 8});
    m_range = PlaceControl(new CXButton(this), du, DialogPlace{48, 3, 46, 14}, IDC_RANGE);
    m_range->setAccessibleName(QString::fromStdWString(L"\u53D6\u503C\u8303\u56F4"));  // 取值范围
    m_range->setAutoDefault(false);
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { OnEnabled(on); });
    connect(m_range, &QPushButton::clicked, this, [this] { OnRange(); });
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    UpdateUI();
}

COneUnit::~COneUnit() = default;

void COneUnit::UpdateUI() {
    // setChecked does not emit clicked, so this refresh does not run OnEnabled again.
    m_enabled->setChecked(m_unit->V);
    m_name->setText(QString::fromStdWString(m_unit->NAME));
    m_range->setEnabled(m_unit->V && m_editors.editRange);
    m_range->SetDraw(std::make_unique<YLSRangeDraw>(m_unit->RG), 0, 0);
}

void COneUnit::OnEnabled(bool on) {
    m_unit->V = on;
    UpdateUI();
    if (m_onChange)
        m_onChange();
}

void COneUnit::OnRange() {
    if (!m_editors.editRange)
        return;
    // The editor works on a copy, so a refused edit leaves RG as it was. m_onChange stays silent
    // because V does not change here.
    YLSRange range = m_unit->RG;
    if (m_editors.editRange(this, range))
        m_unit->RG = range;
    UpdateUI();
}
