/*
 * Implements the shared part of a rule panel: it keeps what the constructor is given, sizes the
 * widget, makes buttons, and passes engine work with the plug-in's factory to the counting helpers
 * of iRule.
 */
#include "rulecommon/interface/RulePanel.h"

#include <utility>

#include "platform/crindle/CDropDownBtn.h"

RulePanel::RulePanel(RuleGUIId rule, IconMap icon, FactoryFn factory, std::wstring moduleFileName,
                     QWidget* parent)
    : QWidget(parent),
      m_strModule(std::move(moduleFileName)),
      m_nRuleId(rule),
      m_nIcon(icon),
      m_pFactory(factory) {}

RulePanel::~RulePanel() = default;

void RulePanel::SetPanelSize(int width, int height) {
    resize(width, height);
    // Read back from the widget, because Qt may clamp the requested size to the widget's minimum
    // or maximum.
    m_rcDlg = CRect{0, 0, this->width(), this->height()};
}

CDropDownBtn* RulePanel::MakeDropDown(const CRect& at, const QFont& font, const std::wstring& text,
                                      int command) {
    auto* button = new CDropDownBtn(this);
    button->setFont(font);
    button->setGeometry(at.left, at.top, at.Width(), at.Height());
    button->SetText(text);
    button->SetCommand(command);
    return button;
}

iEngine* RulePanel::CreateEngine(serialize_utf8* rule) {
    return CreateEngineBy(m_pFactory(), rule);
}

void RulePanel::DestroyEngine(iEngine* engine) {
    DestroyEngineBy(m_pFactory(), engine);
}
