#pragma once
// The command-line runner of rule engines (rule_gen, integer_gen): TOOL RULE_FILE [--dup on|off]
//
// Reads a rule text ("RULE" with "RH" and "CORE", as the rule head writes it), asks `choose`
// for the factory of the rule id its head names, runs the engine on every worker of the
// service library in the program folder, and prints the problems one a line as question, a
// tab and answer (UTF-8), then the notices, if any, on standard error. --dup answers the
// shell's question whether repeats may fill the set; without it nobody answers. No panel and no
// QApplication are made. A rule text that cannot be read or run gives a message and exit status
// 1; bad usage 2.
#include <functional>
#include <string>

class iEngineFactory;

// The factory that runs a rule of this id; null when there is none (`why` then says why).
using FactoryChooser = std::function<iEngineFactory*(int ruleId, std::string& why)>;

int RunRuleGen(const char* tool, int argc, char** argv, const FactoryChooser& choose);
