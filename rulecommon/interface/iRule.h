#pragma once
// The contract between the application shell and every exercise rule. Each rule plug-in
// implements it once, in its rule panel; the rule head implements it too. The operations keep
// this order: every plug-in is built against it. Each module that implements iRule compiles
// its own copy of the default bodies (library rule_interface), so the pointers they keep are
// the module's own (ShellStores.h).
//
// All operations run on the user-interface thread except CreateEngine, DestroyEngine,
// IncEngineCount and DecEngineCount, which run on the shell's core-queue thread.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/records/RHData.h"
#include "foundation/records/TiTypeOffer.h"
#include "platform/base/Geometry.h"
#include "platform/runtime/PlatformRt.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/interface/RulesMap.h"

class CellBaseTemplete;
class iEngine;
class iEngineFactory;
class QImage;
class QWidget;
class serialize_utf8;

class VARNEL_INTERFACE iRule {
public:
    // true when the rule accepted the rule text and now shows it
    virtual bool LoadStr(const std::string& ruleText) = 0;
    // the rule's current settings as rule text
    virtual std::string GenerateStr() = 0;
    virtual RuleGUIId GetRuleGUIId() = 0;
    virtual IconMap GetRuleIcon() = 0;
    // appends the cell templates that the rule's problems use
    virtual void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) = 0;
    // the rule's own head record, which the rule head edits in place
    virtual RHData* GetRHDataPtr() = 0;
    // the rule's panel; null for a rule without one
    virtual QWidget* GetDlgEx() = 0;
    // A new engine initialised with the "RULE" node, or null when the rule cannot run it; the
    // engine count rises. The engine knows nothing of the rule: the caller gives it back to
    // this rule's DestroyEngine.
    virtual iEngine* CreateEngine(serialize_utf8* rule) = 0;
    // Ends an engine made by CreateEngine with iEngine::Destroy, which stops and joins its run
    // before deleting it (null is ignored); the engine count falls.
    virtual void DestroyEngine(iEngine* engine) = 0;

    // The space the panel needs: the stored panel rectangle.
    virtual CRect GetDlgRect();
    // Shows or hides the panel, when there is one.
    virtual void ShowWindow(bool show);
    // Moves the panel, when there is one, and repaints it.
    virtual void MoveWindow(int x, int y, int width, int height);
    // Each keeps a non-null pointer as the module's own; null leaves the earlier one.
    virtual void InitMapHelper(iMapStore* store);
    virtual void InitSampleHelper(iSampleStore* store);
    virtual void InitBMPHelper(QImage* iconStrip);
    virtual void InitRulesMapHelper(RulesMap* rules);
    virtual void UpdateUIByFrame();
    virtual void UpdateByRunning(int running);
    virtual int CanRuleAdd();
    virtual int CanRuleNew();
    virtual int CanRuleSave();
    virtual int CanRuleStop();
    // The problem types the rule offers: normal problems only.
    virtual TiTypeOffer GetTiTypeOptions();
    // One more use of the key in the module's map store (when it holds the key), then the key
    // joins the set.
    virtual void TouchKey(std::string key, std::set<std::string>& keys);
    // The live engines of the rule; the count after the change.
    virtual long IncEngineCount();
    virtual long DecEngineCount();
    // The handler of bus id MSG_IDLE: -1.
    virtual intptr_t OnMessage(uintptr_t wparam, intptr_t lparam, int& handled);
    // The rule's current settings as rule text, as GenerateStr writes them but without the
    // rule's checks: nothing is shown, and settings the checks would refuse are written too.
    // The shell compares two such texts to tell whether the user changed the rule since it was
    // loaded. "" when the rule cannot tell (the default): such a rule never counts as changed.
    virtual std::string SettingsStr();

protected:
    // Creates the message binding and subscribes the rule to MSG_IDLE.
    iRule();
    // Ends the subscription and destroys the binding. The rule is deleted as its own class.
    ~iRule();
    iRule(const iRule&) = delete;
    iRule& operator=(const iRule&) = delete;

    // CreateEngine and DestroyEngine of a rule whose engines its plug-in's factory makes; the
    // engine count follows.
    iEngine* CreateEngineBy(iEngineFactory& factory, serialize_utf8* rule);
    void DestroyEngineBy(iEngineFactory& factory, iEngine* engine);

    Msg<iRule>* m_pMsg = nullptr;
    std::atomic<int32_t> m_nEngineCount{0};
    CRect m_rcDlg;  // the panel rectangle
};

template <>
struct MsgClassName<iRule> {
    static constexpr const char* value = "iRule";
};

// The rule's message binding: Subscribe takes the subscriber alone and always subscribes
// MSG_IDLE with iRule::OnMessage as handler.
template <>
class Msg<iRule> final : public MsgBase<iRule> {
public:
    Msg() = default;
    ~Msg() { UnsubscribeAll(); }

    void Subscribe(iRule* cPtr) {
        if (!cPtr)
            Report("Subscribe", kLineNullOwner, "cPtr");
        SubscribeHandler(cPtr, MSG_IDLE, &iRule::OnMessage);
    }
};
