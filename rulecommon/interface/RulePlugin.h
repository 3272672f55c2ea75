#pragma once
// The entry points that every rule plug-in exports, found by the rule family (libTalvery.so,
// which calls them through its own untyped declarations: the pointers cross unchanged).
//   "CreateDllInstance": the plug-in's own file name and the parent window -> the iRule part of
//       a new rule panel made as a child of the parent; null when the parent is null. The
//       plug-in's resources are in force while the panel is built.
//   "DestroyDllInstance": takes a rule that "CreateDllInstance" made back and deletes its panel.
#include <new>
#include <string>

#include "platform/crindle/ExchangeResourceHandle.h"

class QWidget;
class iRule;

#define RULE_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

using RuleCreateDllInstanceFn = iRule* (*)(const std::wstring& moduleFileName, QWidget* parent);
using RuleDestroyDllInstanceFn = void (*)(iRule* rule);

// The bodies of "CreateDllInstance" and "DestroyDllInstance" for a plug-in whose rule is its
// panel Panel(moduleFileName, parent): made with the plug-in's resources in force, null for a
// null parent or a panel that fails to build; only a panel of this plug-in is deleted.
template <class Panel>
iRule* CreateRulePanel(const std::wstring& moduleFileName, QWidget* parent) {
    if (!parent)
        return nullptr;
    try {
        const ExchangeResourceHandle resources(moduleFileName);
        return new Panel(moduleFileName, parent);
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class Panel>
void DestroyRulePanel(iRule* rule) {
    delete dynamic_cast<Panel*>(rule);
}
