/*
 * Runs the bar above a rule's panel: it loads the module that makes the rules, shows one rule at a
 * time and keeps title, grade, class, difficulty and question count in step with a record. Create
 * loads the rules, and until it has run the layout methods do nothing. LoadRuleStr finds the rule
 * by the id in a text, swaps the panels and points m_pRHData at that rule's record; the controls
 * then edit the record in place, and GenerateStr or SettingsStr gives it back as text. GetDlgRect
 * must run before MoveWindow, which relies on the size it saves.
 */
#include "rulecommon/ostrel/RuleHead.h"

#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolTip>
#include <algorithm>
#include <climits>

#include "foundation/dirs/ProgramDir.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/base/ModuleLoader.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/AutoWidthComboBox.h"
#include "platform/crindle/CatalogTplg.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/ostrel/CTiTypeDlg.h"
#include "rulecommon/ostrel/DialogPlace.h"

namespace {

constexpr int kTile = 20;                         // icon strip tiles are 20 x 20 pixels
const wchar_t* const kCollapsedText = L"\uFE3E";  // ︾
const wchar_t* const kExpandedText = L"\uFE3D";   // ︽

// The errors of loading the rule family.
const wchar_t* const kFamilyNotLoaded = L"Talvery.dll \u52A0\u8F7D\u51FA\u9519";  // 加载出错
const wchar_t* const kCreateMissing =
    L"\u52A8\u6001\u5E93\u521B\u5EFA\u51FD\u6570\u672A\u627E\u5230\uFF01";  // 动态库创建函数未找到！
const wchar_t* const kDestroyMissing =
    L"\u52A8\u6001\u5E93\u9500\u6BC1\u51FD\u6570\u672A\u627E\u5230\uFF01";  // 动态库销毁函数未找到！
const wchar_t* const kNoRulesMap = L"\u521B\u5EFARuleMap\u5931\u8D25\uFF01";  // 创建RuleMap失败！

// Boxes of the rule library carry no caption of their own: they show the program's title.
void ShowFamilyError(const wchar_t* text) {
    plat::MessageBox(text, L"", plat::MB_OK | plat::MB_ICONERROR);
}

// The rule family keys rules through this: it knows them only as pointers.
int RuleIdOf(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

// Load reports a bad record by throwing an int; here that becomes a plain false.
bool LoadRecord(RHData& head, serialize_utf8* node) {
    try {
        return head.Load(node, 0);
    } catch (int) {
        return false;
    }
}

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Positions of dialog 8046 (401 x 50 dialog units), in dialog units.
using Place = DialogPlace;
constexpr int kDialogWidth = 401;
constexpr int kDialogHeight = 50;
constexpr Place kFrame{3, 1, 395, 46};
constexpr Place kIcon{8, 8, 14, 14};
constexpr Place kTitleLabel{26, 10, 24, 9};
constexpr Place kGrade{50, 8, 56, 13};
constexpr Place kClass{108, 8, 56, 13};
constexpr Place kTitle{166, 8, 196, 13};
constexpr Place kCollapse{366, 8, 26, 13};
constexpr Place kTiTypeLabel{26, 29, 40, 9};
constexpr Place kTiType{66, 27, 110, 14};
constexpr Place kDifficultyLabel{182, 29, 22, 9};
constexpr Place kDifficulty{204, 27, 70, 14};
constexpr Place kCountLabel{278, 29, 52, 9};
constexpr Place kCount{330, 27, 30, 13};
constexpr Place kCountRange{362, 29, 30, 9};

}  // namespace

// Tiles are counted row by row. In a strip of 200 x 40 pixels there are 10 columns and 2 rows, so
// index 13 is the tile at (60, 20) and index 20 is refused. On false the label keeps the picture
// it had.
bool SetRuleIconImage(QLabel* control, int index) {
    QImage* strip = g_pIconStrip.load();
    if (!control || !strip)
        return false;
    const int columns = strip->width() / kTile;
    const int rows = strip->height() / kTile;
    if (index < 0 || index >= rows * columns)
        return false;
    QImage tile(kTile, kTile, QImage::Format_ARGB32);
    // The grey shows through wherever the tile of the strip is transparent.
    tile.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&tile);
    painter.drawImage(0, 0, *strip, (index % columns) * kTile, (index / columns) * kTile, kTile,
                      kTile);
    painter.end();
    control->setPixmap(QPixmap::fromImage(tile));
    return true;
}

// m_pRHData starts at the head's own record, so the controls have a record to work on while no
// rule is shown.
CRuleHead::CRuleHead(QWidget* parent)
    : QWidget(parent), m_pRHData(&m_ownRH), m_strTitle(L"\u52A0\u8F7D\u4E2D...") {  // 加载中...
    BuildControls();
}

CRuleHead::~CRuleHead() {
    // This has to happen in the destructor's body: the rules' panels are children of the head, and
    // QWidget's destructor would otherwise delete them itself, after the module was due to take
    // them down.
    DestroyRuleFamily();
}

void CRuleHead::BuildControls() {
    // The font is set before the dialog units are computed, because the pixel positions below
    // derive from it.
    setFont(DialogFont());
    const DialogUnits du(font());
    auto place = [&](QWidget* control, const Place& at, int id) {
        return PlaceControl(control, du, at, id);
    };
    auto label = [&](const wchar_t* text, const Place& at, int id = 0) {
        return place(new QLabel(Text(text), this), at, id);
    };

    m_pFrame = new QGroupBox(this);
    place(m_pFrame, kFrame, 0);
    m_pIcon = new QLabel(this);
    place(m_pIcon, kIcon, IDC_RH_ICON);
    label(L"\u6807\u9898\uFF1A", kTitleLabel);  // 标题：
    m_cbGrade = new AutoWidthComboBox(this);
    place(m_cbGrade, kGrade, IDC_RH_GRADE);
    m_cbClass = new AutoWidthComboBox(this);
    place(m_cbClass, kClass, IDC_RH_CLASS);
    m_pTitle = new QLineEdit(this);
    place(m_pTitle, kTitle, IDC_RH_TITLE);
    m_pCollapse = new QPushButton(Text(kCollapsedText), this);
    place(m_pCollapse, kCollapse, IDC_RH_COLLAPSE);
    label(L"\u9898\u578B\u8BBE\u5B9A\uFF1A", kTiTypeLabel, IDC_RH_TITYPE_LABEL);  // 题型设定：
    m_pTiType = new QPushButton(Text(L"\u9898\u578B"), this);                     // 题型
    place(m_pTiType, kTiType, IDC_RH_TITYPE);
    label(L"\u96BE\u5EA6:", kDifficultyLabel);  // 难度:
    m_pDifficulty = new QSlider(Qt::Horizontal, this);
    m_pDifficulty->setTickPosition(QSlider::TicksBelow);
    place(m_pDifficulty, kDifficulty, IDC_RH_DIFFICULTY);
    m_pDifficulty->installEventFilter(this);
    label(L"\u4E00\u6B21\u751F\u6210\u9898\u6570:", kCountLabel);  // 一次生成题数:
    m_pCount = new QSpinBox(this);
    // The range makes the box clamp a count from a record, and lets UpdateData store its value
    // without a further check.
    m_pCount->setRange(RHData::kMinWanted, RHData::kMaxWanted);
    place(m_pCount, kCount, IDC_RH_COUNT);
    const std::wstring countRange = L"[" + std::to_wstring(RHData::kMinWanted) + L"," +
                                    std::to_wstring(RHData::kMaxWanted) + L"]";  // [1,200]
    label(countRange.c_str(), kCountRange);

    // The bottom of this rectangle is also where the rule's panel begins in MoveWindow.
    m_rcHead = CRect{0, 0, du.X(kDialogWidth), du.Y(kDialogHeight)};
    resize(m_rcHead.right, m_rcHead.bottom);

    connect(m_pCollapse, &QPushButton::clicked, this, [this] { OnCollapse(); });
    connect(m_pTiType, &QPushButton::clicked, this, [this] { OnTiType(); });
    // activated comes only from a choice by the user, so filling the list in LoadGrades does not
    // call OnGradeChosen. The slider's valueChanged also follows changes made by code, which is
    // why SetupDifficulty blocks it.
    connect(m_cbGrade, &QComboBox::activated, this, [this] { OnGradeChosen(); });
    connect(m_pDifficulty, &QSlider::valueChanged, this,
            [this](int position) { OnDifficultyMoved(position); });
}

void CRuleHead::Create() {
    if (m_bCreated)
        return;
    // Set before loading, so a second call does nothing even if the rule family failed to load.
    m_bCreated = true;
    UpdateData(false);
    LoadRuleFamily();
    m_cbGrade->SetExtendedUI(true);
    m_cbClass->SetExtendedUI(true);
    SetupDifficulty();
    UpdateData(false);
}

// ---- the rule family

void CRuleHead::LoadRuleFamily() {
    // Each failure shows its own message and leaves m_pRules null; the head then has no family of
    // its own to destroy, only the module handle to release.
    const std::string path = ProgramDir() + "libTalvery.so";
    if (!m_hRuleFamily) {
        m_hRuleFamily = plat::LoadModule(path);
        if (!m_hRuleFamily) {
            ShowFamilyError(kFamilyNotLoaded);
            return;
        }
    }
    auto create = plat::ModuleEntryAs<TalveryCreateFn>(m_hRuleFamily, "CreateDllInstance");
    if (!create) {
        ShowFamilyError(kCreateMissing);
        return;
    }
    auto destroy = plat::ModuleEntryAs<TalveryDestroyFn>(m_hRuleFamily, "DestroyDllInstance");
    if (!destroy) {
        ShowFamilyError(kDestroyMissing);
        return;
    }
    // A family published elsewhere is used but not owned: m_pRules stays null here, so
    // DestroyRuleFamily leaves that family alone.
    if (g_pRulesMap.load())
        return;  // the module has its rules already
    const TalveryRuleMap* family = create(Utf8ToWide(path), static_cast<QWidget*>(this), &RuleIdOf);
    if (!family) {
        ShowFamilyError(kNoRulesMap);
        return;
    }
    // This map only borrows the rules. They are destroyed by the module's own function, never
    // through these pointers.
    m_pRules = std::make_unique<RulesMap>();
    for (const auto& [id, rule] : *family)
        m_pRules->emplace(static_cast<RuleGUIId>(id), static_cast<iRule*>(rule));
    m_pFactories = std::make_unique<EngineFactoryMap>();
    auto factories = plat::ModuleEntryAs<TalveryFactoriesFn>(m_hRuleFamily, "GetEngineFactories");
    // A module without this entry is no error; the factory map then stays empty.
    if (const TalveryFactoryMap* made = factories ? factories() : nullptr) {
        for (const auto& [id, factory] : *made) {
            // A factory that makes the engines of another rule than its plug-in's is left out.
            auto* engines = static_cast<iEngineFactory*>(factory);
            if (engines && engines->GetRuleId() == id)
                m_pFactories->emplace(static_cast<RuleGUIId>(id), engines);
        }
    }
    // Recorded only once a family exists, since DestroyRuleFamily takes it together with m_pRules
    // as the sign that there is one to destroy.
    m_fnDestroyFamily = destroy;
    iRule::InitRulesMapHelper(m_pRules.get());
    for (const auto& [id, rule] : *m_pRules) {
        if (!rule)
            continue;
        // A rule's panel is made as a child of the head and would show over the head's own
        // controls: it stays hidden until the head shows it, expanded, below them.
        rule->ShowWindow(false);
        rule->InitRulesMapHelper(m_pRules.get());
    }
    for (const auto& [id, factory] : *m_pFactories)
        factory->InitShellHelpers(nullptr, m_pFactories.get());
}

void CRuleHead::DestroyRuleFamily() {
    // The order matters. Pointers into rules are dropped and the factories let go of their map
    // while everything still exists, then the module destroys the rules, then the maps go, and the
    // module itself is released last because the code of the rules lives in it.
    if (m_pRules && m_fnDestroyFamily) {
        m_pShownRule = nullptr;
        m_pRHData = &m_ownRH;
        for (const auto& [id, factory] : *m_pFactories)
            factory->InitShellHelpers(nullptr, nullptr);
        m_pFactories.reset();
        m_fnDestroyFamily();
        RulesMap* expected = m_pRules.get();
        // Cleared only if it still points at this head's map, so a map published by another owner
        // survives.
        g_pRulesMap.compare_exchange_strong(expected, nullptr);
        m_pRules.reset();
    }
    plat::ReleaseModule(m_hRuleFamily);
    m_hRuleFamily = nullptr;
}

RulesMap* CRuleHead::RulesMapPtr() {
    return g_pRulesMap.load();
}

// Walks the published map rather than m_pRules, so it also reaches rules that this head did not
// load. Without a published map it does nothing, and null entries are skipped.
template <class Fn>
void CRuleHead::ForEachRule(Fn fn) {
    if (RulesMap* rules = g_pRulesMap.load()) {
        for (const auto& [id, rule] : *rules) {
            if (rule)
                fn(rule);
        }
    }
}

// ---- rule texts

std::wstring CRuleHead::GetRuleName() {
    return m_pRHData->RULE_NAME;
}

std::wstring CRuleHead::ShownName() const {
    // Grade and class names carry their own brackets: "[A]", "[B]" and "Test" give "[A][B]Test",
    // the form that ParseFolderFromName takes apart again.
    return (m_cbGrade->currentText() + m_cbClass->currentText() + m_pTitle->text()).toStdWString();
}

void CRuleHead::SetComboBox(CatalogTplg* catalog) {
    // Only the pointer is kept, so the catalogue has to outlive its use by the two lists. With
    // null they stay empty.
    m_pCatalog = catalog;
}

// Reads the text twice: first just its head, to learn which rule it belongs to, then in full by
// that rule. An unknown id returns false with the shown rule and the controls untouched, whereas a
// text that the rule itself refuses may already have changed the shown rule.
bool CRuleHead::LoadRuleStr(const std::string& ruleText, const std::wstring& name) {
    RHData read;
    long id = LoadRuleHead(ruleText, read) ? read.RULE_ID : 0;
    // An id that does not fit an int counts as 0, like an unreadable head, so the narrowing cast
    // cannot turn it into the id of some other rule.
    if (id < INT_MIN || id > INT_MAX)
        id = 0;
    iRule* rule = FindRule(static_cast<RuleGUIId>(id));
    if (!rule)
        return false;
    if (rule != m_pShownRule) {
        if (m_pShownRule)
            m_pShownRule->ShowWindow(false);
        m_pShownRule = rule;
        SetRuleIconImage(m_pIcon, rule->GetRuleIcon());
        // While the head is collapsed the new panel stays hidden, and OnCollapse shows it later.
        rule->ShowWindow(!m_bCollapsed);
        RHData* record = rule->GetRHDataPtr();
        // From here on the controls edit the rule's own record; a rule that offers none leaves
        // them on the head's.
        m_pRHData = record ? record : &m_ownRH;
    }
    if (!m_pShownRule->LoadStr(ruleText)) {
        emit RuleLoaded();  // the shown rule may have changed, with its settings as they were
        return false;
    }
    m_strTitle = name.empty() ? m_pRHData->RULE_NAME : name;
    // Each call cuts one bracketed folder off m_strTitle, so the order is fixed: "[A][B]Test"
    // first gives the grade "[A]", then the class "[B]", and leaves "Test". The grades must also
    // be loaded first because LoadClasss looks up the grade now selected.
    LoadGrades(ParseFolderFromName());
    LoadClasss(ParseFolderFromName());
    UpdateData(false);
    // For this rule the count can be seen but not edited.
    m_pCount->setEnabled(m_pRHData->RULE_ID != RULE_SECTION_COMBINER);
    SetupDifficulty();
    ShowTiTypeText();
    emit RuleLoaded();
    return true;
}

bool CRuleHead::LoadRhKey(const std::string& key, const std::wstring& name) {
    std::string text;
    serialize_utf8 rh;
    RHData head;
    if (rh.load(ReadFromMap(key)) && LoadRecord(head, &rh))
        text = StoredRuleText(rh, head);
    // Also reached when the stored record could not be read; the text is then empty and
    // LoadRuleStr decides the result.
    return LoadRuleStr(text, name);
}

std::string CRuleHead::GenerateStr() {
    // The controls are read first, so that the title and count just typed are in the record before
    // the rule writes its text.
    UpdateData(true);
    m_pRHData->RULE_NAME = ShownName();
    if (!m_pShownRule)
        return std::string();
    RHData head;
    // The rule's text is taken apart again and rebuilt by StoredRuleText, the same function that
    // LoadRhKey uses; a text that cannot be split gives "".
    if (!SplitRuleText(m_pShownRule->GenerateStr(), head))
        return std::string();
    return StoredRuleText(head);
}

std::string CRuleHead::SettingsStr() {
    if (!m_pShownRule)
        return std::string();
    UpdateData(true);
    m_pRHData->RULE_NAME = ShownName();
    // Unlike in GenerateStr, the rule's text is passed on as it is.
    return m_pShownRule->SettingsStr();
}

// The counterpart of LoadRhKey: stores the current rule and answers the key to read it back, or ""
// when GenerateStr gives no loadable text.
std::string CRuleHead::GenerateRhKey() {
    serialize_utf8 root;
    if (!root.load(GenerateStr()))
        return std::string();
    return SaveRuleTreeToMap(&root);
}

// Removes a leading "[...]" from the title and returns it with its brackets, which the catalogue
// names carry too. A title that does not start with "[" or has no "]" stays unchanged and gives
// "".
std::wstring CRuleHead::ParseFolderFromName(std::wstring& title) {
    if (title.empty() || title[0] != L'[')
        return std::wstring();
    const size_t close = title.find(L']');
    if (close == std::wstring::npos || close == 0)
        return std::wstring();
    std::wstring folder = title.substr(0, close + 1);
    title.erase(0, close + 1);
    return folder;
}

std::wstring CRuleHead::ParseFolderFromName() {
    return ParseFolderFromName(m_strTitle);
}

// ---- controls

void CRuleHead::UpdateData(bool save) {
    if (save) {
        m_strTitle = m_pTitle->text().toStdWString();
        // Turns text still being typed into the box's value before that value is read.
        m_pCount->interpretText();
        m_pRHData->wanted = m_pCount->value();  // the box holds allowed counts only
    } else {
        m_pTitle->setText(Text(m_strTitle));
        m_pCount->setValue(m_pRHData->wanted);
    }
}

void CRuleHead::LoadGrades(const std::wstring& folder) {
    m_cbGrade->clear();
    if (!m_pCatalog || m_pCatalog->grades.empty())
        return;
    int selected = -1;
    for (const CatalogTplg::Grade& grade : m_pCatalog->grades) {
        // The count before adding is the index the new item will get, and only the first match is
        // kept.
        if (selected < 0 && grade.name == folder)
            selected = m_cbGrade->count();
        m_cbGrade->addItem(Text(grade.name));
    }
    // The empty last item lets the user choose no grade. Without a match the index below is -1,
    // which selects nothing and makes the current text empty.
    m_cbGrade->addItem(QString());
    m_cbGrade->setCurrentIndex(selected);
    UpdateData(false);
}

void CRuleHead::LoadClasss(const std::wstring& folder) {
    m_cbClass->clear();
    if (!m_pCatalog || m_pCatalog->grades.empty())
        return;
    const std::wstring gradeName = m_cbGrade->currentText().toStdWString();
    int selected = -1;
    // The classes come from the grade selected in the box. If it is not in the catalogue, the list
    // holds just the empty item.
    auto grade = std::find_if(m_pCatalog->grades.begin(), m_pCatalog->grades.end(),
                              [&](const CatalogTplg::Grade& g) { return g.name == gradeName; });
    if (grade != m_pCatalog->grades.end()) {
        for (const CatalogTplg::Class& item : grade->classes) {
            if (selected < 0 && item.name == folder)
                selected = m_cbClass->count();
            m_cbClass->addItem(Text(item.name));
        }
    }
    m_cbClass->addItem(QString());
    m_cbClass->setCurrentIndex(selected);
    UpdateData(false);
}

void CRuleHead::OnGradeChosen() {
    // The lists refresh every control from the members: what was typed is read first.
    UpdateData(true);
    // The class text is copied before the list is cleared, so the class stays selected if the new
    // grade has one of the same name.
    LoadClasss(m_cbClass->currentText().toStdWString());
    update();
}

void CRuleHead::SetupDifficulty() {
    // Without the blocker, a slider at 8 given a level of 3/5 would be clamped to 5 by setRange,
    // and the resulting signal would make OnDifficultyMoved write that 5 into the record before
    // setValue reads it.
    const QSignalBlocker quiet(m_pDifficulty);
    const FengShu& level = m_pRHData->TT.DL.m_level;
    // The level is a fraction whose denominator is the top of the scale: 3/5 gives a slider from 0
    // to 5 standing at 3.
    m_pDifficulty->setRange(0, level.m_FengMu);
    m_pDifficulty->setTickInterval(1);
    m_pDifficulty->setValue(level.m_FengZi);
}

void CRuleHead::OnDifficultyMoved(int position) {
    m_pRHData->TT.DL.SetLevel(position);
    ShowTiTypeText();
}

void CRuleHead::OnTiType() {
    {
        // The inner block ends both the dialog and the resource exchange before the controls are
        // refreshed.
        const ExchangeResourceHandle resources(L"Ostrel.dll");
        CTiTypeDlg dialog(nullptr);
        // The dialog works on its own copy, and the record changes only after IDOK.
        dialog.load(m_pRHData->TT);
        if (dialog.DoModal() == plat::IDOK)
            dialog.generate(m_pRHData->TT);
    }
    SetupDifficulty();
    ShowTiTypeText();
}

void CRuleHead::ShowTiTypeText() {
    m_pTiType->setText(Text(m_pRHData->TT.GetText()));
}

bool CRuleHead::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pDifficulty && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The text is made when the tip appears, so it matches the slider's present level.
        // Returning true keeps Qt from handling the event again.
        QToolTip::showText(help->globalPos(), Text(m_pRHData->TT.DL.ToString()), m_pDifficulty);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- layout

void CRuleHead::OnCollapse() {
    m_bCollapsed = !m_bCollapsed;
    m_pCollapse->setText(Text(m_bCollapsed ? kCollapsedText : kExpandedText));
    if (m_pShownRule)
        m_pShownRule->ShowWindow(!m_bCollapsed);
    // The head does not resize itself here; it only announces that its rectangle has changed.
    emit LayoutRequested();
}

bool CRuleHead::event(QEvent* event) {
    // Turns the layout request that arrives as an event into the same signal that collapsing
    // sends.
    if (event->type() == kRequestLayoutEvent) {
        emit LayoutRequested();
        return true;
    }
    return QWidget::event(event);
}

// The panel stands under the head, so widths take the maximum and heights add up: a head of 600 x
// 80 over a panel of 700 x 200 gives 700 x 280. Collapsed or without a rule, only the head counts.
// Call it again after either changes, as MoveWindow uses the saved m_rcDlg.
CRect CRuleHead::GetDlgRect() {
    if (!m_bCreated)
        return CRect{};
    CRect result = m_rcHead;
    m_rcRule = m_pShownRule && !m_bCollapsed ? m_pShownRule->GetDlgRect() : CRect{};
    result.right = std::max(result.right, m_rcRule.right);
    result.bottom += m_rcRule.bottom;
    m_rcDlg = result;
    return result;
}

void CRuleHead::MoveWindow(int x, int y, int width, int height) {
    if (!m_bCreated)
        return;
    // The saved rectangle is a minimum. With 700 x 280 saved, a request for 500 x 250 still gives
    // 700 x 280, and under a head 80 high the panel gets 700 x 200.
    width = std::max(width, m_rcDlg.right - m_rcDlg.left);
    height = std::max(height, m_rcDlg.bottom - m_rcDlg.top);
    setGeometry(x, y, width, height);
    update();
    if (m_pShownRule && !m_bCollapsed) {
        const int headHeight = m_rcHead.bottom - m_rcHead.top;
        m_pShownRule->MoveWindow(0, headHeight, width, height - headHeight);
    }
}

// ---- iRule

bool CRuleHead::LoadStr(const std::string&) {
    // The head is no rule of its own; rule texts enter through LoadRuleStr. The iRule methods from
    // here on either forward to the shown rule or give a neutral answer.
    return false;
}

RuleGUIId CRuleHead::GetRuleGUIId() {
    return m_pShownRule ? m_pShownRule->GetRuleGUIId() : RULE_NONE;
}

IconMap CRuleHead::GetRuleIcon() {
    return m_pShownRule ? m_pShownRule->GetRuleIcon() : ICON_NONE;
}

void CRuleHead::GetCellTempletes(std::vector<CellBaseTemplete*>&) {}

RHData* CRuleHead::GetRHDataPtr() {
    return nullptr;
}

QWidget* CRuleHead::GetDlgEx() {
    return this;
}

iEngine* CRuleHead::CreateEngine(serialize_utf8*) {
    return nullptr;
}

void CRuleHead::DestroyEngine(iEngine*) {}

void CRuleHead::InitMapHelper(iMapStore* store) {
    iRule::InitMapHelper(store);
    // Reaches only rules that are already published, so a store given before the family is loaded
    // is not passed to them here.
    ForEachRule([store](iRule* rule) { rule->InitMapHelper(store); });
    // The factory map exists only in the head that loaded the family.
    if (m_pFactories) {
        for (const auto& [id, factory] : *m_pFactories)
            factory->InitShellHelpers(store, m_pFactories.get());
    }
}

void CRuleHead::InitSampleHelper(iSampleStore* store) {
    iRule::InitSampleHelper(store);
    ForEachRule([store](iRule* rule) { rule->InitSampleHelper(store); });
}

void CRuleHead::InitBMPHelper(QImage* iconStrip) {
    iRule::InitBMPHelper(iconStrip);
    ForEachRule([iconStrip](iRule* rule) { rule->InitBMPHelper(iconStrip); });
}

void CRuleHead::UpdateUIByFrame() {
    if (m_pShownRule)
        m_pShownRule->UpdateUIByFrame();
}

void CRuleHead::UpdateByRunning(int running) {
    if (m_pShownRule)
        m_pShownRule->UpdateByRunning(running);
}

int CRuleHead::CanRuleAdd() {
    // With no rule shown, this and the three queries below answer 0.
    return m_pShownRule ? m_pShownRule->CanRuleAdd() : 0;
}

int CRuleHead::CanRuleNew() {
    return m_pShownRule ? m_pShownRule->CanRuleNew() : 0;
}

int CRuleHead::CanRuleSave() {
    return m_pShownRule ? m_pShownRule->CanRuleSave() : 0;
}

int CRuleHead::CanRuleStop() {
    return m_pShownRule ? m_pShownRule->CanRuleStop() : 0;
}

void CRuleHead::TouchKey(std::string key, std::set<std::string>& keys) {
    // Without a shown rule the key set stays as it was.
    if (m_pShownRule)
        m_pShownRule->TouchKey(std::move(key), keys);
}
