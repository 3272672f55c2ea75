/*
 * Two pure functions that map a snapshot of inputs to command states, starting from all commands
 * off.
 */
#include "app/shell/CommandEnabling.h"

RuleCommandStates DecideRuleCommands(const RuleCommandInputs& in) {
    RuleCommandStates states;
    // Set before the head check, so both values hold without a head; busy or not ready gives 1.
    states.running = in.busy || !in.ready ? 1 : 0;
    states.importRule = in.importer;
    if (!in.head)
        return states;
    const bool allowed = in.ready && !in.pending && !in.busy;
    states.generate = in.canNew && allowed;
    states.add = in.canAdd && allowed;
    // Since allowed requires an idle queue, stop is never on together with generate or add.
    states.stop = in.canStop && in.busy;
    states.save = in.canSave;
    states.exportRule = in.rule != RULE_NONE && in.exporter;
    return states;
}

PageCommandStates DecidePageCommands(const PageCommandInputs& in) {
    PageCommandStates states;
    if (!in.page)
        return states;
    states.reverseSelect = in.canReverse;
    states.deleteItems = in.selected;
    states.randOrder = in.data && !in.generationRuns;
    states.showAnswers = in.data;
    states.fullScreen = !in.generationRuns;
    states.saveSet = in.data;
    states.exportSet = in.data && !in.generationRuns;
    states.printSet = in.data && !in.generationRuns;
    return states;
}
