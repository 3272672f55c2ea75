/*
 * Edits a set of unit series, m_set, which Init reads from serialized text and Generate writes
 * back. Choosing a series sets m_current and runs ShowSeries, which passes a unit to ShowUnit;
 * that copies it into the draft m_unit shown in the entry controls. The name, rate, range and
 * style controls change only the draft, and OnAddUnit is the step that puts it into the series.
 * Adding and deleting change m_set at once, and Save and Cancel merely end the dialog with
 * different codes, so the caller has to look at the code before it takes Generate's text.
 */
#include "rulerows/uniteditors/CUnitEdit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <initializer_list>

#include "foundation/tree/serialize_utf8.h"
#include "numdraw/KindDraw.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/unitrows/UnitNames.h"
#include "rulerows/xbutton/CXButton.h"

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Names are read through this function, so a field holding nothing but spaces counts as empty.
std::wstring Trimmed(const QLineEdit* edit) {
    return edit->text().trimmed().toStdWString();
}

// The lists are read-only with whole-row, single selection, because a click is used only for its
// row number.
QTableWidget* ReportList(QWidget* parent, const QStringList& heads) {
    auto* list = new QTableWidget(0, static_cast<int>(heads.size()), parent);
    list->setHorizontalHeaderLabels(heads);
    for (int c = 0; c < heads.size(); ++c)
        list->setColumnWidth(c, 120);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    return list;
}

// Appends at the end, so filling an empty list in vector order makes the row number equal the
// element's index; the click handlers look series and units up by that number.
void AddLine(QTableWidget* list, const std::vector<std::wstring>& texts) {
    const int row = list->rowCount();
    list->insertRow(row);
    for (size_t c = 0; c < texts.size(); ++c)
        list->setItem(row, static_cast<int>(c), new QTableWidgetItem(Text(texts[c])));
}

// A fraction of at most nine decimal places becomes that decimal, a whole decimal an integer.
void Normalise(YLS& rate) {
    rate.FractionToDecimal();
    // With no decimal part left, Z alone carries the value, so 5.0 becomes the integer 5.
    if (rate.WO == YLS::kDecimal && rate.XS.X == 0)
        rate = YLS(rate.XS.Z);
}

// Checks the kind first, so a value that is not an integer, decimal or fraction is refused
// whatever its sign; zero is refused too.
bool IsPositiveNumber(const YLS& v) {
    const bool number = v.WO == YLS::kInteger || v.WO == YLS::kDecimal || v.WO == YLS::kFraction;
    return number && !v.IsZero() && !v.IsNegative();
}

}  // namespace

CUnitEdit::CUnitEdit(QWidget* parent, const UnitValueEditors& editors)
    : QDialog(parent), m_editors(editors) {
    // The draft gets its rate and range before BuildControls, which ends by drawing both on their
    // buttons.
    m_unit.RT = YLS(1);
    m_unit.DR = YLSRange(ZSRange(0, 10));
    BuildControls();
    FillSeries(L"");
    m_addSeries->setEnabled(false);
    m_delUnit->setEnabled(false);
    UpdateAddUnit();
}

CUnitEdit::~CUnitEdit() = default;

void CUnitEdit::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(Text(L"\u5355\u4F4D\u6362\u7B97\u914D\u7F6E"));  // 单位换算配置
    const DialogUnits du(font());
    using P = DialogPlace;
    m_series = PlaceControl(ReportList(this, {Text(L"\u7CFB\u5217")}), du, P{7, 7, 90, 150},
                            IDC_SERIES_LIST);  // 系列
    m_seriesName = PlaceControl(new QLineEdit(this), du, P{7, 162, 90, 14}, IDC_SERIES_NAME);
    m_addSeries = PlaceControl(new QPushButton(Text(L"\u589E\u52A0\u7CFB\u5217"), this), du,
                               P{7, 180, 90, 14}, IDC_ADD_SERIES);  // 增加系列
    m_units = PlaceControl(
        ReportList(this, {Text(L"\u5355\u4F4D"), Text(L"\u6BD4\u4F8B")}),  // 单位, 比例
        du, P{104, 7, 180, 110}, IDC_UNIT_LIST);
    PlaceControl(new QLabel(QStringLiteral("1"), this), du, P{104, 125, 8, 8});
    m_unitName = PlaceControl(new QLineEdit(this), du, P{112, 122, 40, 14}, IDC_UNIT_NAME);
    PlaceControl(new QLabel(QStringLiteral("="), this), du, P{156, 125, 8, 8});
    m_rate = PlaceControl(new CXButton(this), du, P{166, 122, 50, 14}, IDC_RATE);
    m_base = PlaceControl(new QComboBox(this), du, P{220, 122, 64, 14}, IDC_BASE_UNIT);
    m_addUnit = PlaceControl(new QPushButton(QStringLiteral("+"), this), du, P{104, 142, 30, 14},
                             IDC_ADD_UNIT);
    m_delUnit = PlaceControl(new QPushButton(QStringLiteral("-"), this), du, P{140, 142, 30, 14},
                             IDC_DEL_UNIT);
    PlaceControl(new QLabel(Text(L"\u9ED8\u8BA4\u8303\u56F4:"), this), du,
                 P{104, 163, 40, 8});  // 默认范围:
    m_range = PlaceControl(new CXButton(this), du, P{146, 160, 70, 14}, IDC_RANGE);
    PlaceControl(new QLabel(Text(L"\u6269\u5C55\u5C5E\u6027:"), this), du,
                 P{104, 181, 40, 8});  // 扩展属性:
    m_style = PlaceControl(new QComboBox(this), du, P{146, 178, 70, 14}, IDC_STYLE);
    m_style->addItems({QStringLiteral(" "), Text(L"\u753B\u8FB9\u6846")});  // 画边框
    auto* save = PlaceControl(new QPushButton(Text(L"\u4FDD\u5B58"), this), du, P{180, 200, 50, 14},
                              1);  // 保存
    auto* cancel = PlaceControl(new QPushButton(Text(L"\u53D6\u6D88"), this), du,
                                P{234, 200, 50, 14}, 2);  // 取消
    // Keeps Enter in a name field from pressing one of these. The save button is left out of the
    // list, so it remains the one that Enter can trigger.
    for (QPushButton* b : std::initializer_list<QPushButton*>{m_addSeries, m_rate, m_addUnit,
                                                              m_delUnit, m_range, cancel})
        b->setAutoDefault(false);
    connect(m_series, &QTableWidget::cellClicked, this, [this](int row, int) { ShowSeries(row); });
    connect(m_units, &QTableWidget::cellClicked, this, [this](int row, int) {
        // The row is checked against the current series, since there may be no series or fewer
        // units than the row number asks for.
        if (GroupUnit* g = Current(); g && row >= 0 && static_cast<size_t>(row) < g->m_Units.size())
            ShowUnit(g->m_Units[static_cast<size_t>(row)]);
    });
    connect(m_seriesName, &QLineEdit::textChanged, this, [this] { UpdateAddSeries(); });
    connect(m_unitName, &QLineEdit::textChanged, this, [this] { UpdateAddUnit(); });
    connect(m_addSeries, &QPushButton::clicked, this, [this] { OnAddSeries(); });
    connect(m_addUnit, &QPushButton::clicked, this, [this] { OnAddUnit(); });
    connect(m_delUnit, &QPushButton::clicked, this, [this] { OnDelUnit(); });
    connect(m_rate, &QPushButton::clicked, this, [this] { OnRate(); });
    connect(m_range, &QPushButton::clicked, this, [this] { OnRange(); });
    connect(m_style, &QComboBox::activated, this, [this](int index) { OnStyle(index); });
    connect(save, &QPushButton::clicked, this, [this] { done(plat::IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(plat::IDCANCEL); });
    setFixedSize(du.X(292), du.Y(222));
    UpdateValueButtons();
}

void CUnitEdit::Init(const std::string& text) {
    serialize_utf8 root;
    // Text that does not load, or whose root is not named SU, leaves m_set as it was. Generate
    // writes the same root name, so its output passes this test.
    if (root.load(text) && root.get_name() == "SU")
        m_set.Load(&root);
    // Current() gives null from here until a series is chosen.
    m_current = -1;
    FillSeries(L"");
}

std::string CUnitEdit::Generate() const {
    serialize_utf8 root("SU");
    m_set.Generate(&root);
    return root.generate(true);
}

// The result points into m_set.m_Groups, so it must not be kept across a push_back there, which
// may move the elements.
GroupUnit* CUnitEdit::Current() {
    if (m_current < 0 || static_cast<size_t>(m_current) >= m_set.m_Groups.size())
        return nullptr;
    return &m_set.m_Groups[static_cast<size_t>(m_current)];
}

// Rebuilds the list of series and opens the first one named select. An empty or unmatched name
// opens none and leaves m_current alone.
void CUnitEdit::FillSeries(const std::wstring& select) {
    m_series->setRowCount(0);
    int selected = -1;
    for (size_t i = 0; i < m_set.m_Groups.size(); ++i) {
        AddLine(m_series, {m_set.m_Groups[i].NAME});
        if (selected < 0 && !select.empty() && m_set.m_Groups[i].NAME == select)
            selected = static_cast<int>(i);
    }
    if (selected >= 0) {
        // selectRow only marks the row and emits no cellClicked, so ShowSeries has to be called
        // explicitly.
        m_series->selectRow(selected);
        ShowSeries(selected);
    }
}

void CUnitEdit::ShowSeries(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_set.m_Groups.size())
        return;
    // Set before ShowUnit runs, because ShowUnit fills the base list from Current().
    m_current = index;
    const GroupUnit& g = m_set.m_Groups[static_cast<size_t>(index)];
    m_seriesName->setText(Text(g.NAME));
    m_units->setRowCount(0);
    for (const OneUnit& u : g.m_Units)
        AddLine(m_units, {u.NAME, u.RT.GetText()});
    // A series without units shows a default unit, whose fields clear what the previous series
    // left in the entry controls.
    ShowUnit(g.m_Units.empty() ? OneUnit() : g.m_Units.front());
}

void CUnitEdit::ShowUnit(const OneUnit& unit) {
    // The draft is replaced before setText, whose textChanged runs UpdateAddUnit at once and
    // should find the new unit there.
    m_unit = unit;
    m_unitName->setText(Text(unit.NAME));
    m_base->clear();
    const GroupUnit* g = Current();
    bool allOne = true;
    if (g) {
        // The preselected base is the last unit with rate 1, or the first unit if none has it.
        // Rates of 1000, 1 and 0.1 select index 1, so the entry line then reads as the unit's
        // stored rate against that base.
        int base = 0;
        for (size_t i = 0; i < g->m_Units.size(); ++i) {
            m_base->addItem(Text(g->m_Units[i].NAME));
            if (g->m_Units[i].RT.IsOne())
                base = static_cast<int>(i);
            else
                allOne = false;
        }
        m_base->setCurrentIndex(g->m_Units.empty() ? -1 : base);
    }
    m_style->setCurrentIndex(unit.T == 1 ? 1 : 0);
    // A unit of rate 1 can go only when all the units have rate 1. With rates 1 and 1000 the
    // second can be deleted and the first cannot, until it is the only one left. A unit with F set
    // never enables the button.
    m_delUnit->setEnabled(g && !unit.NAME.empty() && !unit.F && (!unit.RT.IsOne() || allOne));
    UpdateValueButtons();
    // Needed even after setText, which emits no textChanged when the name is the same as the one
    // already shown.
    UpdateAddUnit();
}

// Has to run after each change of the draft's RT or DR, since the buttons get new drawings only
// here. A button without an editor still shows its value but is disabled.
void CUnitEdit::UpdateValueButtons() {
    m_rate->SetDraw(std::make_unique<YLSDraw>(m_unit.RT), 0, 0);
    m_range->SetDraw(std::make_unique<YLSRangeDraw>(m_unit.DR), 0, 0);
    m_rate->setEnabled(static_cast<bool>(m_editors.editRate));
    m_range->setEnabled(static_cast<bool>(m_editors.editRange));
}

void CUnitEdit::UpdateAddSeries() {
    // A probe carrying just the typed name is enough for the test. Forbidden characters are left
    // to CheckName on the click, so that typing does not raise notices.
    GroupUnit probe;
    probe.NAME = Trimmed(m_seriesName);
    m_addSeries->setEnabled(!probe.NAME.empty() && m_set.IsNewGroup(probe));
}

void CUnitEdit::UpdateAddUnit() {
    // Besides setting the button, this keeps the draft's name equal to the trimmed field.
    m_unit.NAME = Trimmed(m_unitName);
    const GroupUnit* g = Current();
    m_addUnit->setEnabled(!m_unit.NAME.empty() && g && g->IsNewUnit(m_unit));
}

// Returns false after a notice that quotes the offending character; ForbiddenNameChar gives 0 for
// an acceptable name.
bool CUnitEdit::CheckName(const std::wstring& name) {
    const wchar_t bad = ForbiddenNameChar(name);
    if (!bad)
        return true;
    // 名称中不能含有字符“%lc”！
    SendUserNotice(L"\u540D\u79F0\u4E2D\u4E0D\u80FD\u542B\u6709\u5B57\u7B26\u201C" +
                   std::wstring(1, bad) + L"\u201D\uFF01");
    return false;
}

void CUnitEdit::OnAddSeries() {
    // The button stays off after a refusal until the name is edited, when UpdateAddSeries decides
    // again.
    m_addSeries->setEnabled(false);
    GroupUnit series;
    series.NAME = Trimmed(m_seriesName);
    if (series.NAME.empty() || !m_set.IsNewGroup(series) || !CheckName(series.NAME))
        return;
    if (m_set.m_Groups.size() >= SetUnit::kMaxGroups) {
        SendUserNotice(L"\u6700\u591A\u6709100\u4E2A\u7CFB\u5217\uFF01");  // 最多有100个系列！
        return;
    }
    // The push may move the existing series, so the new one is then found by name and opened
    // through FillSeries.
    m_set.m_Groups.push_back(series);
    FillSeries(series.NAME);
}

void CUnitEdit::OnAddUnit() {
    GroupUnit* g = Current();
    if (!g) {
        SendUserNotice(L"\u8BF7\u5148\u9009\u62E9\u6216\u589E\u52A0\u4E00\u4E2A\u7CFB\u5217\uFF01");
        return;
    }
    // Works on a copy, so a refusal below leaves the draft's rate as the user entered it.
    OneUnit unit = m_unit;
    unit.NAME = Trimmed(m_unitName);
    if (unit.NAME.empty() || !CheckName(unit.NAME))
        return;
    if (!g->IsNewUnit(unit)) {
        SendUserNotice(L"\u8BE5\u7CFB\u5217\u5DF2\u6709\u8FD9\u4E2A\u5355\u4F4D\uFF01");
        return;
    }
    try {
        if (g->m_Units.empty()) {
            // The first unit gets rate 1 whatever was entered, which gives later units something
            // to be measured against.
            unit.RT = YLS(1);
        } else {
            OneUnit base;
            if (!g->GetUnitByName(m_base->currentText().toStdWString(), base))
                return;
            if (!IsPositiveNumber(unit.RT)) {
                SendUserNotice(L"\u6BD4\u4F8B\u5E94\u4E3A\u5927\u4E8E0\u7684\u6570\uFF01");
                return;
            }
            // Turns the rate against the chosen base into one on the series' common scale:
            // entering 0.5 of a base whose rate is 1000 stores 0.5 * 1000 = 500.
            unit.RT = YLS::Mul(unit.RT, base.RT);
            Normalise(unit.RT);
        }
        if (!g->AddUnit(unit)) {
            // 一个系列最多有100个单位！
            SendUserNotice(
                L"\u4E00\u4E2A\u7CFB\u5217\u6700\u591A\u6709100\u4E2A\u5355\u4F4D\uFF01");
            return;
        }
    } catch (int) {
        SendUserNotice(
            L"\u6362\u7B97\u6BD4\u4F8B\u8D85\u51FA\u8303\u56F4\uFF01");  // 换算比例超出范围！
        return;
    }
    // ShowSeries rebuilds the list but puts the first unit into the draft, so the added unit is
    // fetched by name and shown after it.
    ShowSeries(m_current);
    OneUnit added;
    if (g->GetUnitByName(unit.NAME, added))
        ShowUnit(added);
}

void CUnitEdit::OnDelUnit() {
    GroupUnit* g = Current();
    // ShowSeries refreshes the list and moves the draft to the series' first unit; when DelUnit
    // returns false, both stay as they are.
    if (g && g->DelUnit(m_unit))
        ShowSeries(m_current);
}

void CUnitEdit::OnRate() {
    if (!m_editors.editRate)
        return;
    YLS rate = m_unit.RT;
    // The editor gets a copy, and the draft takes it over only on a true result.
    if (m_editors.editRate(this, rate))
        m_unit.RT = rate;
    UpdateValueButtons();
    // IsNewUnit is given the whole draft, not just its name, so the add button is tested again
    // after a change of rate, range or style.
    UpdateAddUnit();
}

void CUnitEdit::OnRange() {
    if (!m_editors.editRange)
        return;
    YLSRange range = m_unit.DR;
    if (m_editors.editRange(this, range))
        m_unit.DR = range;
    UpdateValueButtons();
    UpdateAddUnit();
}

void CUnitEdit::OnStyle(int index) {
    // Index 1 is the border entry; any other index stores 0, matching how ShowUnit picks the entry
    // from T.
    m_unit.T = index == 1 ? 1 : 0;
    UpdateAddUnit();
}
