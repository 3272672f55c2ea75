// integer_gen RULE_FILE [--dup on|off]
//
// Runs the integer rule's engine on a rule text, whatever rule its head names (the runner of
// rulecommon/output/tests/RuleGen.h: problems one a line as question, a tab and answer, the
// shortfall notice on standard error; status 1 for a text that cannot be read or run, 2 for
// bad usage).
#include "rulecommon/output/tests/RuleGen.h"
#include "rules/kaldur/engine/ZZSEngine.h"

int main(int argc, char** argv) {
    return RunRuleGen("integer_gen", argc, argv,
                      [](int, std::string&) { return &ZZSEngineFactory(); });
}
