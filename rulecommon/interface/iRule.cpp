/*
 * Supplies the default behaviour of a rule, so that a rule overrides only what differs. A rule is
 * subscribed to idle messages from construction to destruction, the Init helpers set module-wide
 * pointers that outlast the rule, and the engine helpers keep the count in step with the engines
 * made and ended.
 */
#include "rulecommon/interface/iRule.h"

#include <QWidget>

#include "foundation/records/RuleText.h"
#include "rulecommon/engine/iEngineFactory.h"

iRule::iRule() : m_pMsg(new Msg<iRule>()) {
    m_pMsg->Subscribe(this);
}

iRule::~iRule() {
    // The binding's destructor unsubscribes, so the bus keeps no pointer to a rule that is gone.
    delete m_pMsg;
    m_pMsg = nullptr;
}

CRect iRule::GetDlgRect() {
    return m_rcDlg;
}

void iRule::ShowWindow(bool show) {
    if (QWidget* panel = GetDlgEx())
        panel->setVisible(show);
}

void iRule::MoveWindow(int x, int y, int width, int height) {
    if (QWidget* panel = GetDlgEx()) {
        panel->setGeometry(x, y, width, height);
        panel->update();
    }
}

void iRule::InitMapHelper(iMapStore* store) {
    if (store)
        g_pDbMap.store(store);
}

void iRule::InitSampleHelper(iSampleStore* store) {
    if (store)
        g_pDbSample.store(store);
}

void iRule::InitBMPHelper(QImage* iconStrip) {
    if (iconStrip)
        g_pIconStrip.store(iconStrip);
}

void iRule::InitRulesMapHelper(RulesMap* rules) {
    if (rules)
        g_pRulesMap.store(rules);
}

void iRule::UpdateUIByFrame() {}

void iRule::UpdateByRunning(int) {}

int iRule::CanRuleAdd() {
    return 1;
}

int iRule::CanRuleNew() {
    return 1;
}

int iRule::CanRuleSave() {
    return 1;
}

int iRule::CanRuleStop() {
    return 1;
}

TiTypeOffer iRule::GetTiTypeOptions() {
    return TiTypeOffer{};
}

void iRule::TouchKey(std::string key, std::set<std::string>& keys) {
    // Counted first, because the next line moves the key away.
    CountTouchedKey(key);
    keys.insert(std::move(key));
}

long iRule::IncEngineCount() {
    // fetch_add returns the value before the change, so 1 is added: going from 0 to 1 returns 1.
    return m_nEngineCount.fetch_add(1) + 1;
}

long iRule::DecEngineCount() {
    return m_nEngineCount.fetch_sub(1) - 1;
}

intptr_t iRule::OnMessage(uintptr_t, intptr_t, int&) {
    return -1;
}

std::string iRule::SettingsStr() {
    return std::string();
}

iEngine* iRule::CreateEngineBy(iEngineFactory& factory, serialize_utf8* rule) {
    iEngine* engine = factory.CreateEngine(rule);
    // A failed creation is not counted, which matches DestroyEngineBy ignoring null.
    if (!engine)
        return nullptr;
    IncEngineCount();
    return engine;
}

void iRule::DestroyEngineBy(iEngineFactory& factory, iEngine* engine) {
    if (!engine)
        return;
    factory.DestroyEngine(engine);
    DecEngineCount();
}
