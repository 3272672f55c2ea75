#pragma once
// The command-line runner of rule engines (rule_gen, integer_gen):
//   TOOL RULE_FILE [--dup on|off] [--data-home DIR]
//
// Reads RULE_FILE: a rule text ("RULE" with "RH" and "CORE", as the rule head writes it), or a
// rule file as 导出规则 writes it (foundation/records/RuleExport.h: the enciphered export of a
// rule with the stored sub-rules it refers to), at most rule_export::kMaxFileBytes. It asks
// `choose` for the factory of the rule id the head names, runs the engine on every worker of
// the service library in the program folder, and prints the problems one a line as question, a
// tab and answer (UTF-8), then the notices, if any, on standard error. --dup answers the
// shell's question whether repeats may fill the set; without it nobody answers. No panel and no
// QApplication are made. A file that cannot be read or run (neither form, a sub-rule of the
// rule file out of bounds, a head naming no rule `choose` runs) gives a message and exit
// status 1; bad usage 2.
//
// Combiners: the factories given in `rules` are the rules a combiner's engine may run. They
// form the factory map (rulecommon/engine/EngineFactoryMap.h, the first factory of an id
// winning), and every factory is handed that map and a map store while the run lasts
// (InitShellHelpers), from which the saved instances a group names are read:
// - for a rule file, a store that holds its sub-rules, in memory only: no data folder is
//   opened and nothing is written to any file;
// - for a rule text, the table "map" of $XDG_DATA_HOME/Varnel/data.db, or of
//   DIR/Varnel/data.db with --data-home DIR (which sets XDG_DATA_HOME; a relative DIR is taken
//   from the current folder). Without a data.db there no store is opened.
// No rule panel is made. SIGXFSZ is ignored, as the program ignores it: a write past a file
// size limit fails.
#include <functional>
#include <string>
#include <vector>

class iEngineFactory;

// The factory that runs a rule of this id; null when there is none (`why` then says why).
using FactoryChooser = std::function<iEngineFactory*(int ruleId, std::string& why)>;

int RunRuleGen(const char* tool, int argc, char** argv, const FactoryChooser& choose,
               const std::vector<iEngineFactory*>& rules = {});
