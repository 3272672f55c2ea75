#pragma once
// Talvery, the rule family: libTalvery.so loads every rule plug-in of the program folder and
// hands the caller one map of their rules, keyed by rule id, and one of their engine factories
// under the same keys.
//
// Talvery knows nothing of the rule interface or the engine factory: a rule is an opaque
// pointer that its plug-in makes and takes back, a factory one that its plug-in keeps, and the
// caller, which knows the interface, tells Talvery each rule's id through a function it passes
// in.
//
// Plug-ins
// - Talvery looks for the file names of kRulePlugins, in that order, in the folder of the path
//   by which the caller loaded Talvery (the program folder). A name without a file is skipped
//   in silence; a file that does not load, or lacks either entry point, is skipped with its
//   reason on standard error. No other file of the folder is ever loaded.
// - Each plug-in exports "CreateDllInstance" (RulePluginCreateFn: its own file name and the
//   parent window; a new rule, or null) and "DestroyDllInstance" (RulePluginDestroyFn: takes a
//   rule it made back and destroys it). Modules are loaded with plat::LoadModule and never
//   unloaded.
// - A plug-in also exports "GetEngineFactory" (RulePluginFactoryFn: its engine factory, which
//   lives as long as the process). A plug-in without it keeps its rule but has no factory.
// - A rule's key is the id the caller's function gives. The first rule of an id wins: a later
//   rule of the same id, and a rule of id 0 (no rule), is destroyed at once by its plug-in. A
//   factory is keyed by the id of its plug-in's rule, so a plug-in whose rule was not kept
//   gives no factory either.
//
// Entries of libTalvery.so (run on the user-interface thread; they are serialised all the same)
// - "CreateDllInstance" (TalveryCreateFn): loads the plug-ins, calls each one's
//   "CreateDllInstance" with the plug-in's file name and the parent, and returns the map. The
//   map stays Talvery's. While it exists, every later call returns the same map and loads
//   nothing. Null when the path names no folder or no id function is given.
// - "GetEngineFactories" (TalveryFactoriesFn): the factories of the family's plug-ins, keyed
//   as their rules are; null while no family is loaded. The map lives as long as the family.
// - "DestroyDllInstance" (TalveryDestroyFn): destroys every rule of the map, in key order,
//   through the plug-in that made it, then the map and the factory map. A later create loads
//   the family anew.
#include <map>
#include <string>

// The rules by id; a value is the pointer a plug-in's "CreateDllInstance" returned.
using TalveryRuleMap = std::map<int, void*>;
// The engine factories by the ids of their plug-ins' rules; a value is the pointer a plug-in's
// "GetEngineFactory" returned.
using TalveryFactoryMap = std::map<int, void*>;
// The caller's answer to "which id has this rule".
using TalveryRuleIdFn = int (*)(void* rule);

// fileName: the path by which the caller loaded libTalvery.so; parent: handed to every plug-in.
using TalveryCreateFn = const TalveryRuleMap* (*)(const std::wstring& fileName, void* parent,
                                                  TalveryRuleIdFn ruleId);
using TalveryDestroyFn = void (*)();
using TalveryFactoriesFn = const TalveryFactoryMap* (*)();

// The entry points of a rule plug-in, as Talvery calls them.
using RulePluginCreateFn = void* (*)(const std::wstring& moduleFileName, void* parent);
using RulePluginDestroyFn = void (*)(void* rule);
using RulePluginFactoryFn = void* (*)();

// The rule plug-ins of the program, in the order they are loaded (sorted by name).
inline constexpr const char* kRulePlugins[] = {
    "libBrennic.so", "libHarvo.so",  "libJelmin.so", "libKaldur.so",
    "libOskeld.so",  "libPravik.so", "libWendak.so", "libYestra.so",
};
