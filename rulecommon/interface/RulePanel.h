#pragma once
// The base of the rule panels. A rule plug-in's panel is a widget and the rule object itself
// (iRule); the parts of iRule that every panel answers alike are answered here once:
// - its rule id and icon, given when it is made;
// - the panel itself as GetDlgEx;
// - its engines: CreateEngine and DestroyEngine hand the work to the plug-in's engine factory
//   (iRule::CreateEngineBy, DestroyEngineBy), so the engine count follows;
// - the file name of the plug-in that made it (GetModuleFileName), whose resources the
//   panel's own dialogs and rows are built with.
// RulePanelOf<Core> adds the settings record the panel edits: its head record is the rule's
// (GetRHDataPtr), and the problem types it offers are the ones that record holds. The base
// also sizes the panel with its rectangle (GetDlgRect) and makes the drop-down buttons with
// which the panels add rows.
//
// A panel still gives LoadStr, GenerateStr and GetCellTempletes, and whatever else of iRule it
// answers in its own way. User-interface thread only, except CreateEngine, DestroyEngine and
// the engine count.
#include <QWidget>
#include <string>

#include "rulecommon/interface/iRule.h"

class CDropDownBtn;
class QFont;

class RulePanel : public QWidget, public iRule {
public:
    // The plug-in's engine factory.
    using FactoryFn = iEngineFactory& (*)();

    RuleGUIId GetRuleGUIId() override { return m_nRuleId; }
    IconMap GetRuleIcon() override { return m_nIcon; }
    QWidget* GetDlgEx() override { return this; }
    iEngine* CreateEngine(serialize_utf8* rule) override;
    void DestroyEngine(iEngine* engine) override;

    const std::wstring& GetModuleFileName() const { return m_strModule; }

protected:
    // A panel of the rule `rule` with the icon `icon` whose engines `factory` makes, made by
    // the plug-in moduleFileName as a child of `parent`.
    RulePanel(RuleGUIId rule, IconMap icon, FactoryFn factory, std::wstring moduleFileName,
              QWidget* parent);
    ~RulePanel() override;

    // Gives the panel its size, in pixels, and takes it as the panel rectangle (GetDlgRect).
    void SetPanelSize(int width, int height);
    // A drop-down button of the panel at `at` (pixels) in the font `font`, showing `text`; a
    // click on its face is the command `command` (CDropDownBtn::SetCommand).
    CDropDownBtn* MakeDropDown(const CRect& at, const QFont& font, const std::wstring& text,
                               int command);

    const std::wstring m_strModule;

private:
    const RuleGUIId m_nRuleId;
    const IconMap m_nIcon;
    const FactoryFn m_pFactory;
};

// A panel that edits a settings record of type Core, whose rule head is Core::m_RHData.
template <class Core>
class RulePanelOf : public RulePanel {
public:
    RHData* GetRHDataPtr() override { return &m_Core.m_RHData; }
    // The problem types the settings' head record offers.
    TiTypeOffer GetTiTypeOptions() override { return m_Core.m_RHData.TT.m_offer; }

    // The settings as last loaded, edited through a dialog or read by GenerateStr.
    const Core& GetCore() const { return m_Core; }

protected:
    using RulePanel::RulePanel;

    // The settings as a rule text once their own check passes (Core::Check, which tells the
    // user the first failure); "" when it fails. The record's rule-text writer
    // (GenerateRuleText) is the one its own header declares.
    std::string CheckedRuleText() {
        if (!m_Core.Check())
            return std::string();
        return GenerateRuleText(m_Core, this->GetRuleGUIId());
    }

    Core m_Core;
};
