/*
 * Edits a private copy of a unit series through a grid of panels, a combine count and a box that
 * switches all units. SetGroup makes one COneUnit per unit, each holding a pointer into
 * m_group.m_Units, so that vector must keep its size while the panels exist. A panel's change
 * comes back through its callback to UpdateAllBox, while OnAll goes the other way, writing the
 * units first and then refreshing the panels. OnBnClickedOk stores the count only after its checks
 * pass.
 */
#include "rulerows/uniteditors/CUnitConvElement.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/uniteditors/COneUnit.h"

namespace {

constexpr int kMargin = 7;
constexpr int kColumns = 4;
constexpr int kGap = 6;  // pixels between panels
constexpr int kControlsHeight = 54;

QString Text(const wchar_t* text) {
    return QString::fromWCharArray(text);
}

}  // namespace

CUnitConvElement::CUnitConvElement(QWidget* parent, const UnitValueEditors& editors)
    : QDialog(parent), m_editors(editors) {
    BuildControls();
    LayOut();
    UpdateAllBox();
}

CUnitConvElement::~CUnitConvElement() = default;

void CUnitConvElement::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(Text(L"\u5355\u4F4D\u5019\u9009"));                           // 单位候选
    m_combineLabel = new QLabel(Text(L"\u7EC4\u5408\u4E2A\u6570\uFF1A"), this);  // 组合个数：
    m_combine = new QSpinBox(this);
    m_combine->setObjectName(QString::number(IDC_COMBINE));
    m_combine->setRange(1, 3);
    // 若大于1，只取有意义的整数部分。
    m_hint = new QLabel(Text(L"\u82E5\u5927\u4E8E1\uFF0C\u53EA\u53D6\u6709\u610F\u4E49\u7684"
                             L"\u6574\u6570\u90E8\u5206\u3002"),
                        this);
    m_all = new QCheckBox(this);
    m_all->setObjectName(QString::number(IDC_ALL));
    m_ok = new QPushButton(Text(L"\u786E\u5B9A"), this);  // 确定
    m_ok->setObjectName(QStringLiteral("1"));
    m_cancel = new QPushButton(Text(L"\u53D6\u6D88"), this);  // 取消
    m_cancel->setObjectName(QStringLiteral("2"));
    m_ok->setDefault(true);
    // Qt has already advanced the box when clicked arrives: a partly ticked box goes to ticked, so
    // a click on it turns every unit on, and a ticked one goes to cleared.
    connect(m_all, &QCheckBox::clicked, this, [this] {
        const bool on = m_all->checkState() != Qt::Unchecked;
        OnAll(on);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CUnitConvElement::SetGroup(const GroupUnit& group) {
    // The old panels point into m_group.m_Units, so they go before the assignment below replaces
    // the units.
    for (COneUnit* panel : m_panels)
        delete panel;
    m_panels.clear();
    m_group = group;
    // A stored count outside 1 to 3 is only shown clamped, 0 as 1 or 5 as 3; m_group keeps it
    // until OK.
    m_combine->setValue(std::clamp(m_group.m_nCombine, 1, 3));
    for (OneUnit& unit : m_group.m_Units) {
        auto* panel = new COneUnit(this, &unit, m_editors);
        panel->SetOnChange([this] { UpdateAllBox(); });
        m_panels.push_back(panel);
    }
    LayOut();
    UpdateAllBox();
}

// The panels four to a line at the top; the controls below them.
void CUnitConvElement::LayOut() {
    const DialogUnits du(font());
    const int panelW = du.X(COneUnit::kWidth) + kGap;
    const int panelH = du.Y(COneUnit::kHeight) + kGap;
    const int left = du.X(kMargin);
    const int top = du.Y(kMargin);
    for (size_t k = 0; k < m_panels.size(); ++k) {
        const int at = static_cast<int>(k);
        m_panels[k]->move(left + (at % kColumns) * panelW, top + (at / kColumns) * panelH);
    }
    // Rounds up to whole lines: 5 units give (5 + 3) / 4 = 2, with the fifth panel at column 0 of
    // the second line; no units give 0 and the controls start at the top.
    const int lines = static_cast<int>((m_panels.size() + kColumns - 1) / kColumns);
    const int grow = lines * panelH;
    const auto place = [&](QWidget* w, int x, int y, int width, int height) {
        QRect r = du.Rect(x, y, width, height);
        r.translate(0, grow);
        w->setGeometry(r);
    };
    place(m_combineLabel, kMargin, kMargin + 2, 40, 8);
    place(m_combine, 48, kMargin, 30, 12);
    place(m_hint, 82, kMargin + 2, 150, 8);
    place(m_all, kMargin, kMargin + 18, 60, 10);
    place(m_ok, 120, kMargin + 32, 50, 14);
    place(m_cancel, 176, kMargin + 32, 50, 14);
    const int width = std::max(du.X(240), left * 2 + kColumns * panelW);
    setFixedSize(width, du.Y(kControlsHeight) + grow);
}

void CUnitConvElement::UpdateAllBox() {
    const auto on = std::count_if(m_group.m_Units.begin(), m_group.m_Units.end(),
                                  [](const OneUnit& u) { return u.V; });
    const bool partly = on > 0 && static_cast<size_t>(on) < m_group.m_Units.size();
    // The third state is allowed only while some units are on and some off; otherwise a click must
    // toggle between ticked and cleared alone.
    m_all->setTristate(partly);
    m_all->setCheckState(partly ? Qt::PartiallyChecked : on > 0 ? Qt::Checked : Qt::Unchecked);
    m_all->setText(Text(on > 0 ? L"\u5168\u9009" : L"\u5168\u4E0D\u9009"));  // 全选 / 全不选
}

void CUnitConvElement::OnAll(bool on) {
    for (OneUnit& unit : m_group.m_Units)
        unit.V = on;
    for (COneUnit* panel : m_panels)
        panel->UpdateUI();
    UpdateAllBox();
}

void CUnitConvElement::OnBnClickedOk() {
    // Takes in a number still being typed, so that value() does not return the previous one.
    m_combine->interpretText();
    const int combine = m_combine->value();
    const auto on = std::count_if(m_group.m_Units.begin(), m_group.m_Units.end(),
                                  [](const OneUnit& u) { return u.V; });
    if (on == 0) {
        SendUserNotice(L"\u81F3\u5C11\u9009\u62E9\u4E00\u4E2A\u5355\u4F4D\uFF01");
        return;
    }
    // An equal count passes: two units on allow a combine count of 2, one does not.
    if (on < combine) {
        SendUserNotice(L"\u5019\u9009\u4E2A\u6570\u5E94\u591A\u4E8E \u7EC4\u5408\u6570\uFF01");
        return;
    }
    m_group.m_nCombine = combine;
    done(plat::IDOK);
}

// QDialog's own reject would end with QDialog::Rejected instead of IDCANCEL.
void CUnitConvElement::reject() {
    done(plat::IDCANCEL);
}
