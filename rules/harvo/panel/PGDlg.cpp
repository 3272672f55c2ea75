/*
 * Lets the user edit a sheet of sections on a page and converts between that page and the rule
 * text. The page holds the sections being edited, while m_Core supplies the head and the core type
 * when the text is written. Adding an instance takes two steps: a button command opens a pick and
 * sends a request, and the chosen key comes back through AddRuleInstance, which adds a section to
 * the page. The pick mode links the two steps and also decides how the add button looks.
 */
#include "rules/harvo/panel/PGDlg.h"

#include <QCoreApplication>
#include <QPushButton>
#include <utility>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/db_sample.h"
#include "page/widgets/PageCtrl.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/CDropDownBtn.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rules/harvo/engine/PGEngine.h"

namespace {

const wchar_t kAddText[] = L"\u589E\u52A0\u89C4\u5219\u5B9E\u4F8B";  // 增加规则实例
const wchar_t kPickText[] =
    L"\u4ECE\u5DE6\u4FA7\u5B9E\u4F8B\u4E2D\u9009\u53D6";  // 从左侧实例中选取
const wchar_t kNewSectionText[] = L"\u589E\u52A0\u5230\u65B0\u677F\u5757";  // 增加到新板块

int Bottom(const QWidget* control) {
    return control->y() + control->height();
}

}  // namespace

PGDlg::PGDlg(std::wstring moduleFileName, QWidget* parent)
    : RulePanelOf(RULE_SECTION_COMBINER, ICON_SECTION_COMBINER, &PGEngineFactory,
                  std::move(moduleFileName), parent) {
    m_Msg.Subscribe<MSG_PG_ADD_INSTANCE, &PGDlg::AddRuleInstance>(this);
    // Set before the dialog units are made, because they are taken from this font.
    setFont(DialogFont());
    const DialogUnits du(font());
    m_pPageTop = PlaceLine(this, du, {29, 24, 482, 1}, IDC_PAGE_TOP);
    m_pPageBottom = PlaceLine(this, du, {29, 77, 482, 1}, IDC_PAGE_BOTTOM);
    m_pAdvanced =
        PlaceControl(new QPushButton(QString::fromStdWString(L"\u9AD8\u7EA7\u9009\u9879"), this),
                     du, {232, 88, 63, 14}, IDC_ADVANCED);  // 高级选项
    m_pAdvanced->setEnabled(false);
    SetPanelSize(du.X(527), du.Y(110));

    m_pAddButton = MakeDropDown(kAddButtonRect, m_pAdvanced->font(), kAddText, ID_ADD_INSTANCE);
    m_pAddButton->AddMenuItem(kNewSectionText, ID_ADD_SECTION);
    m_pAddButton->SetCommandHandler([this](int id) {
        if (id == ID_ADD_INSTANCE)
            OnAddInstance();
        else if (id == ID_ADD_SECTION)
            OnAddSection();
    });

    m_pPage = new CPageCtrl(this);
    m_pPage->Add2TempleteMap(&m_TitleTemplete);
    m_pPage->Add2TempleteMap(&m_RuleTemplete);
    LayoutPage();
}

PGDlg::~PGDlg() {
    // The page's cells give their extra memory back through the templates, which are members
    // and go before the child windows would.
    delete m_pPage;
    m_pPage = nullptr;
}

void PGDlg::LayoutPage() {
    const CSize page = m_pPage->GetPageSize();
    // The panel is only ever widened here; a narrower page leaves the width as it is.
    if (m_rcDlg.Width() < page.cx)
        m_rcDlg.right = m_rcDlg.left + page.cx;
    // The distance that puts the bottom line right under the page. If the top line ends at 50, the
    // page is 300 high and the bottom line is at 150, the controls from there on move down by 200.
    // A lower page gives a negative distance and moves them up.
    const int dy = Bottom(m_pPageTop) + page.cy - m_pPageBottom->y();
    // Kept in a local because the loop moves the bottom line itself, which would shift the limit
    // for the controls after it.
    const int from = m_pPageBottom->y();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != m_pPage && control->y() >= from)
            control->move(control->x(), control->y() + dy);
    }
    m_rcDlg.bottom += dy;
    resize(m_rcDlg.Width(), m_rcDlg.Height());
    PlacePage();
    if (QWidget* parent = parentWidget()) {
        // A local event suits sendEvent, which returns after delivery; postEvent would take
        // ownership and need one from the heap.
        QEvent request(kRequestLayoutEvent);
        QCoreApplication::sendEvent(parent, &request);
    }
}

void PGDlg::PlacePage() {
    const CSize page = m_pPage->GetPageSize();
    m_pPage->setGeometry(0, Bottom(m_pPageTop), page.cx, page.cy);
}

void PGDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The constructor sets the panel size before it makes the page, so a resize must cope with
    // there being none.
    if (m_pPage)
        PlacePage();
}

bool PGDlg::LoadStr(const std::string& ruleText) {
    serialize_utf8 rule;
    if (!rule.load(ruleText) || rule.get_name() != "RULE")
        return false;
    serialize_utf8* core = rule.find_child("CORE");
    // The head and the sections as rule texts load: a head holding a value the number kinds
    // refuse (a fraction with denominator 0) is refused like any other.
    PGCore loaded;
    if (!core || !LoadRuleTextInto(ruleText, RULE_SECTION_COMBINER, loaded))
        return false;
    serialize_utf8* subject = core->find_child("SUBJECT");
    std::vector<CellDataOneSet*> blocks;
    if (!subject || !m_pPage->Load_str(subject->generate(), blocks))
        return false;
    // Taken over only after the page has loaded too, so a refused text leaves the earlier head in
    // m_Core.
    m_Core = std::move(loaded);
    return true;
}

std::string PGDlg::GenerateStr() {
    serialize_utf8 rule("RULE");
    m_Core.m_RHData.RULE_ID = GetRuleGUIId();
    m_Core.m_RHData.Generate(rule.add_child("RH"));
    // The sections are written from the page, not from m_Core.m_vecSections, so edits need not be
    // copied back. The pointer owns the tree until release hands it to the core node; if the text
    // does not load, it frees the tree and the result is an empty string.
    auto page = std::make_unique<serialize_utf8>();
    if (!page->load(m_pPage->Generate_str()))
        return std::string();
    serialize_utf8* core = rule.add_child("CORE");
    core->set_attr("CORE", std::to_string(m_Core.m_CoreType));
    core->attach_child(page.release());
    return rule.generate();
}

std::string PGDlg::SettingsStr() {
    return GenerateStr();  // it checks nothing
}

void PGDlg::InitSampleHelper(iSampleStore* store) {
    iRule::InitSampleHelper(store);
    // The cast gives null when the store is not a db_sample, and the page is then handed null.
    m_pPage->DbSamplePtr(dynamic_cast<db_sample*>(store));
}

void PGDlg::UpdateUIByFrame() {
    // The button's enabled state tells which look is showing, so the text is set only when the
    // mode has changed and not on each call.
    if (m_nPickMode == kNoPick) {
        if (!m_pAddButton->isEnabled()) {
            m_pAddButton->SetText(kAddText);
            m_pAddButton->setEnabled(true);
        }
    } else if (m_pAddButton->isEnabled()) {
        m_pAddButton->SetText(kPickText);
        m_pAddButton->setEnabled(false);
    }
}

void PGDlg::TouchKey(std::string key, std::set<std::string>& keys) {
    // Inserted before the load is tried, so the sheet's own key is kept even when its record
    // cannot be read.
    keys.insert(key);
    serialize_utf8 node;
    PGCore core;
    if (node.load(ReadFromMap(key)) && core.LoadAnyInstances(&node))
        core.TouchKeys(keys);
}

void PGDlg::StartPick(PickMode mode) {
    if (m_nPickMode > kNoPick)
        return;
    // Set before the request goes out, because AddRuleInstance drops a key that arrives while no
    // pick is open.
    m_nPickMode = mode;
    SendTivolkMsg<MSG_PICK_RULE_INSTANCE>(MSG_PG_ADD_INSTANCE);
}

void PGDlg::OnAddInstance() {
    StartPick(kPickByButton);
}

void PGDlg::OnAddSection() {
    StartPick(kPickToNewSection);
}

intptr_t PGDlg::AddRuleInstance(const char* key) {
    if (m_nPickMode == kNoPick)
        return 0;
    // Ended before the checks below, so a null key or a failed load also closes the pick and the
    // button can be enabled again.
    m_nPickMode = kNoPick;
    RHData head;
    if (!key || !ReadStoredHead(key, head))
        return 0;
    CellDataOneSet block;
    // A section itself runs as a group, so a picked group is unpacked into its row keys: one with
    // three rows gives a section of three instances, not one.
    if (head.RULE_ID == RULE_GROUP_COMBINER) {
        serialize_utf8 core;
        if (!core.load(ReadFromMap(head.COREMD6)))
            return 0;
        RuleTemplete::MakeSection(block, head.RULE_NAME, ReadGroupRowKeys(&core));
    } else if (head.RULE_ID == RULE_SECTION_COMBINER) {
        // A sheet is not placed inside another sheet; the pick ends with nothing added.
        return 0;
    } else {
        // The cell needs the key of the head record, which ReadSections later looks up, and not
        // the core key in head.COREMD6.
        RuleTemplete::MakeSection(block, head.RULE_NAME, {key});
    }
    RuleTemplete::AddSection(m_pPage->GetPageData(), block);
    return 0;
}
