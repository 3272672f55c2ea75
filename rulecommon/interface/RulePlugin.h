#pragma once
// The entry points that every rule plug-in exports, found by the rule family (libTalvery.so,
// which calls them through its own untyped declarations: the pointers cross unchanged).
//   "CreateDllInstance": the plug-in's own file name and the parent window -> the iRule part of
//       a new rule panel made as a child of the parent; null when the parent is null. The
//       plug-in's resources are in force while the panel is built.
//   "DestroyDllInstance": takes a rule that "CreateDllInstance" made back and deletes its panel.
#include <string>

class QWidget;
class iRule;

#define RULE_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

using RuleCreateDllInstanceFn = iRule* (*)(const std::wstring& moduleFileName, QWidget* parent);
using RuleDestroyDllInstanceFn = void (*)(iRule* rule);
