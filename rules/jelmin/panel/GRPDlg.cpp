/*
 * Edits a list of rule instances as a stack of row windows and turns it into rule text and back.
 * Between loads the windows hold the current values, and m_Core catches up in ReadRows, which both
 * text writers run first; LoadStr goes the other way and rebuilds the windows from m_Core. Loaded,
 * picked and cloned rows all pass through AddRuleRow, which keeps the row limit. Row buttons come
 * back as messages that event() checks against the live rows before acting.
 */
#include "rules/jelmin/panel/GRPDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/ostrel/CRuleEditDlg.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rules/jelmin/engine/GRPEngine.h"
#include "rules/jelmin/panel/CGRPAdvanced.h"
#include "rules/jelmin/panel/CGRPRow.h"

namespace {

const wchar_t kAddText[] = L"\u589E\u52A0\u89C4\u5219\u5B9E\u4F8B";  // 增加规则实例
const wchar_t kPickText[] =
    L"\u4ECE\u5DE6\u4FA7\u5B9E\u4F8B\u4E2D\u9009\u53D6";  // 从左侧实例中选取
// 分节组卷的实例不能加入规则组！
const wchar_t kNoSections[] =
    L"\u5206\u8282\u7EC4\u5377\u7684\u5B9E\u4F8B\u4E0D\u80FD\u52A0\u5165\u89C4\u5219\u7EC4\uFF01";

constexpr int kRowIndent = 14;  // pixels a row window sits left of line 8059

// The group record stored under the "CORE" key of a group instance's head; false when it
// does not load.
bool LoadStoredGroup(const RHData& head, GRPCore& group) {
    serialize_utf8 core;
    return core.load(ReadFromMap(head.COREMD6)) && group.Load(&core);
}

}  // namespace

GRPDlg::GRPDlg(std::wstring moduleFileName, QWidget* parent)
    : RowsPanelOf(RULE_GROUP_COMBINER, ICON_GROUP_COMBINER, &GRPEngineFactory,
                  std::move(moduleFileName), parent) {
    const DialogUnits du = UseDialogFont();
    PlaceLabel(this, du, L"\u9009\u62E9", {26, 11, 17, 8});  // 选择
    m_pAdvanced = PlaceAdvancedFrame(du, IDC_ADVANCED, kRowIndent);
    connect(m_pAdvanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });

    m_pAddButton = MakeDropDown(kAddButtonRect, m_pAdvanced->font(), kAddText, ID_ADD_INSTANCE);
    m_pAddButton->SetCommandHandler([this](int id) {
        if (id == ID_ADD_INSTANCE)
            OnAddInstance();
    });
    m_pAdvanced->setEnabled(false);  // a group has no advanced options yet

    m_msg.Subscribe<MSG_GRP_ADD_INSTANCE, &GRPDlg::AddRuleInstance>(this);
}

GRPDlg::~GRPDlg() {
    // Ends the subscription while the panel's members still exist, so no pick answer reaches a
    // panel that is being destroyed.
    m_msg.UnsubscribeAll();
}

void GRPDlg::ShiftControls(int dy) {
    // Read once before the loop, because the line itself is among the controls that move. With the
    // line at 200 and dy 38, a control at 260 goes to 298 and one at 150 stays; a negative dy
    // closes a gap the same way.
    const int from = m_pRowsBottom->y();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->y() >= from && control != m_pAddButton) {
            control->hide();
            control->move(control->x(), control->y() + dy);
            control->show();
        }
    }
    m_rcDlg.bottom += dy;
    if (QWidget* parent = parentWidget()) {
        QEvent request(kRequestLayoutEvent);
        QCoreApplication::sendEvent(parent, &request);
    }
}

bool GRPDlg::AddRuleRow(const RHData& record) {
    if (!m_Rows.HasRoom(GRPCore::kMaxRows))
        return false;
    // The offered types are taken from the rule and set on a copy, so the caller's record stays as
    // it was. When no rule is found for the head, the row is still added, with the offer it came
    // with.
    RHData shown = record;
    iRule* rule = RuleOfHead(shown);
    if (rule)
        shown.TT.m_offer = rule->GetTiTypeOptions();
    m_Rows.Place([&] {
        const ExchangeResourceHandle resources(m_strModule);
        auto* made = new CGRPRow(this);
        made->Init(shown, rule ? rule->GetRuleIcon() : 0);
        return made;
    }());
    return true;
}

void GRPDlg::OnRowDelete(CGRPRow* row) {
    m_Rows.Remove(row, true);  // the request comes from the row's own button
}

void GRPDlg::OnRowClone(CGRPRow* row) {
    if (!m_Rows.Find(row))
        return;
    // Pulls in a name typed since the record was last filled, so that the clone carries it.
    row->ReadControls();
    RHData copy = row->Record();
    copy.V = false;
    AddRuleRow(copy);
}

void GRPDlg::OnRowEdit(CGRPRow* row) {
    if (!m_Rows.Find(row))
        return;
    row->ReadControls();
    // The dialog edits a copy. The row is refilled from that copy whatever DoModal returned, so
    // the dialog alone decides what a cancel leaves in it.
    RHData copy = row->Record();
    {
        const ExchangeResourceHandle resources(L"Ostrel.dll");
        CRuleEditDlg dialog(nullptr);
        if (dialog.init(&copy))
            dialog.DoModal();
    }
    // The icon is looked up again from the edited copy, not remembered from when the row was made.
    row->Init(copy, [&] {
        iRule* rule = RuleOfHead(copy);
        return rule ? static_cast<int>(rule->GetRuleIcon()) : 0;
    }());
}

void GRPDlg::OnAdvanced() {
    const ExchangeResourceHandle resources(m_strModule);
    CGRPAdvanced dialog(nullptr);
    plat::RunModal(dialog);
}

bool GRPDlg::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == kGrpRowDeleteEvent || type == kGrpRowEditEvent || type == kGrpRowCloneEvent) {
        auto* row = static_cast<CGRPRow*>(static_cast<RowMessageEvent*>(event)->Row());
        // The pointer is only compared with the live rows until it is found there. A message from
        // a row no longer listed does nothing but still counts as handled.
        if (m_Rows.Find(row)) {
            if (type == kGrpRowDeleteEvent)
                OnRowDelete(row);
            else if (type == kGrpRowEditEvent)
                OnRowEdit(row);
            else
                OnRowClone(row);
        }
        return true;
    }
    return QWidget::event(event);
}

void GRPDlg::OnAddInstance() {
    if (m_bPickMode)
        return;
    // Set before the request goes out: AddRuleInstance ignores answers while the mode is off, so
    // one that arrived during the send would otherwise be lost.
    m_bPickMode = true;
    UpdateUIByFrame();
    SendTivolkMsg<MSG_PICK_RULE_INSTANCE>(MSG_GRP_ADD_INSTANCE);
}

// Acts only when the button disagrees with the mode, so repeated calls change nothing.
void GRPDlg::UpdateUIByFrame() {
    if (m_bPickMode && m_pAddButton->isEnabled()) {
        m_pAddButton->SetText(kPickText);
        m_pAddButton->setEnabled(false);
    } else if (!m_bPickMode && !m_pAddButton->isEnabled()) {
        m_pAddButton->SetText(kAddText);
        m_pAddButton->setEnabled(true);
    }
}

intptr_t GRPDlg::AddRuleInstance(const char* key) {
    if (!m_bPickMode)
        return 0;
    // Cleared ahead of the returns below, so that a cancelled or unusable pick also releases the
    // add button.
    m_bPickMode = false;
    UpdateUIByFrame();
    RHData head;
    if (!key || !ReadStoredHead(key, head))
        return 0;  // a cancelled pick, or no head record under the key
    if (head.RULE_ID == RULE_GROUP_COMBINER) {
        GRPCore group;
        if (!LoadStoredGroup(head, group))
            return 0;
        // Stops at the first refused row: with 10 rows present and 3 picked, two are added and the
        // third is refused. Going on would raise the box again for each further row.
        for (RHData& row : group.m_Rows) {
            row.V = false;
            if (!AddRuleRow(row))
                break;
        }
    } else if (head.RULE_ID == RULE_SECTION_COMBINER) {
        SendUserNotice(kNoSections);
    } else {
        head.V = false;
        AddRuleRow(head);
    }
    return 0;
}

void GRPDlg::ReadRows() {
    m_Core.m_Rows.clear();
    for (CGRPRow* row : m_Rows.Windows()) {
        row->ReadControls();
        m_Core.m_Rows.push_back(row->Record());
    }
}

bool GRPDlg::CollectRows() {
    ReadRows();
    return m_Core.ValidateRows();
}

// An empty string means the rows were refused; m_Core has taken over their current values even
// then.
std::string GRPDlg::GenerateStr() {
    if (!CollectRows())
        return std::string();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

// Skips the row check, so it also gives a text for rows that GenerateStr refuses, such as a single
// unchecked one.
std::string GRPDlg::SettingsStr() {
    ReadRows();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

bool GRPDlg::LoadStr(const std::string& ruleText) {
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;  // a refused text changes nothing
    // The old rows go first, so the limit is counted against the loaded rows alone.
    m_Rows.RemoveAll();
    for (const RHData& row : m_Core.m_Rows)
        if (!AddRuleRow(row))
            break;
    return true;
}

void GRPDlg::TouchKey(std::string key, std::set<std::string>& keys) {
    // The key is passed as a copy because it is read again below. If its text is not a loadable
    // group, no row keys are added.
    iRule::TouchKey(key, keys);
    serialize_utf8 core;
    GRPCore group;
    if (core.load(ReadFromMap(key)) && group.Load(&core))
        group.TouchRowKeys(keys);
}
