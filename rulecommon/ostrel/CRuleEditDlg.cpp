/*
 * Borrows a rule's own panel to edit one stored instance and gives it back afterwards. The calls
 * run from init through DoModal and OnInitDialog to done, which asks about changes and then
 * returns the panel. m_bOpen is true only between a successful opening and that return, and the
 * return also drops the binding.
 */
#include "rulecommon/ostrel/CRuleEditDlg.h"

#include <cstdint>

#include "foundation/records/RuleText.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleDialog.h"
#include "rulecommon/ostrel/RuleHead.h"

namespace {

constexpr int kWidth = 321;  // dialog units
constexpr int kHeight = 199;

// 该实例被修改，是否需要保存？
const wchar_t* const kAskSave =
    L"\u8BE5\u5B9E\u4F8B\u88AB\u4FEE\u6539\uFF0C\u662F\u5426\u9700\u8981\u4FDD\u5B58\uFF1F";
// 实例修改保存确认
const wchar_t* const kAskSaveCaption = L"\u5B9E\u4F8B\u4FEE\u6539\u4FDD\u5B58\u786E\u8BA4";

}  // namespace

CRuleEditDlg::CRuleEditDlg(QWidget* parent) : QDialog(parent) {
    setFont(DialogFont());
    const DialogUnits du(font());
    resize(du.X(kWidth), du.Y(kHeight));
}

CRuleEditDlg::~CRuleEditDlg() {
    ReturnPanel();
}

bool CRuleEditDlg::init(RHData* record) {
    m_pRHData = nullptr;
    m_pRule = nullptr;
    if (!record)
        return false;
    const long id = record->RULE_ID;
    // The range is tested before the cast because long may be wider than 32 bits, and a cut-off id
    // could match another rule.
    iRule* rule = id > 0 && id <= INT32_MAX ? FindRule(static_cast<RuleGUIId>(id)) : nullptr;
    if (!rule)
        return false;
    m_pRHData = record;
    m_pRule = rule;
    return true;
}

int CRuleEditDlg::DoModal() {
    if (!OnInitDialog())
        return plat::IDCANCEL;
    return RunDialog(*this);
}

bool CRuleEditDlg::OnInitDialog() {
    if (!m_pRule || !m_pRHData || m_bOpen)
        return false;
    // Made before the panel is touched, so a failure here has nothing to undo.
    const std::string text = StoredRuleText(*m_pRHData);
    if (text.empty())
        return false;
    QWidget* panel = m_pRule->GetDlgEx();
    if (panel) {
        // Parent and place must be read before setParent, which changes the parent and moves the
        // widget to (0, 0).
        m_pOldParent = panel->parentWidget();
        m_rcOldPlace = panel->geometry();
        panel->setParent(this);
        m_pPanel = panel;
    }
    if (!m_pRule->LoadStr(text)) {
        // This clears the record and rule too, so another try needs init first.
        ReturnPanel();
        return false;
    }
    m_bOpen = true;
    // setParent hides a widget, so the panel has to be shown again.
    if (m_pPanel)
        m_pPanel->show();
    setWindowTitle(QString::fromStdWString(m_pRHData->RULE_NAME));
    FitToPanel();
    return true;
}

void CRuleEditDlg::FitToPanel() {
    if (!m_pRule || !m_pPanel)
        return;
    const CRect need = m_pRule->GetDlgRect();
    const int width = need.right - need.left, height = need.bottom - need.top;
    if (width <= 0 || height <= 0)
        return;
    resize(width, height);
    m_pPanel->setGeometry(0, 0, width, height);
}

bool CRuleEditDlg::event(QEvent* event) {
    if (event->type() == kRequestLayoutEvent) {
        FitToPanel();
        return true;
    }
    return QDialog::event(event);
}

void CRuleEditDlg::done(int result) {
    if (m_bOpen) {
        // Must come before ReturnPanel, which clears the rule and record this reads.
        AskToSave();
        ReturnPanel();
    }
    QDialog::done(result);
}

void CRuleEditDlg::AskToSave() {
    RHData edited;
    if (!SplitRuleText(m_pRule->GenerateStr(), edited) || edited.COREMD6 == m_pRHData->COREMD6)
        return;
    if (plat::MessageBox(kAskSave, kAskSaveCaption, plat::MB_YESNO | plat::MB_ICONQUESTION) ==
        plat::IDYES)
        m_pRHData->COREMD6 = edited.COREMD6;
}

// Also run by the destructor; after done the panel pointer is null, so the panel is not moved a
// second time. The old parent is set before the geometry because the place is relative to that
// parent.
void CRuleEditDlg::ReturnPanel() {
    if (m_pPanel) {
        m_pPanel->hide();
        m_pPanel->setParent(m_pOldParent);
        m_pPanel->setGeometry(m_rcOldPlace);
    }
    m_bOpen = false;
    m_pPanel = nullptr;
    m_pOldParent = nullptr;
    m_pRHData = nullptr;
    m_pRule = nullptr;
}
