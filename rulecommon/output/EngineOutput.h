#pragma once
// How a rule's engine writes its run into cells. An engine core makes a ProblemSet (plain
// data); its thin engine, CellEngine<Core>, implements iEngine::Output by handing that set to
// OutputProblemSet on the calling thread (the shell's core-queue thread, or a combiner's).
#include <string>

#include "rulecommon/engine/ProblemSet.h"
#include "rulecommon/engine/iEngine.h"

class CellDataOneSet;

// Appends one cell per problem to the block: the question as the cell's text, the answer with
// the problem's weight (a negative one as 0), the set's template name.
void WriteProblemSet(const ProblemSet& set, CellDataOneSet& block);

// A finished block of the engine's own: titled (answers: title + " [答案]"), stored as the
// rule's sample under the key (when there is one) and handed to the shell (MSG_SUBJECTS_READY,
// a synchronous send).
void HandOverBlock(CellDataOneSet& block, const std::wstring& title, const std::string& sampleKey);

// The output of a run. With a caller's block (a combiner's) the cells are appended to it and
// nothing else happens: the combiner tells the user about its whole result, so the set's
// notice is not sent. Without one, a block of its own gets the cells and is handed over
// (HandOverBlock) under the set's title and sample key; then the set's notice, when there is
// one, reaches the user (MSG_NOTICE_TEXT).
void OutputProblemSet(const ProblemSet& set, CellDataOneSet* block);

// The thin engine of a rule: Core is the rule's engine core, an iEngine whose
// `ProblemSet MakeProblemSet()` gives the run's problems (template name, problems, notice).
template <class Core>
class CellEngine final : public Core {
public:
    using Core::Core;

    void Output(std::wstring title, std::string sampleKey, CellDataOneSet* block) override {
        ProblemSet set = this->MakeProblemSet();
        set.title = std::move(title);
        set.sampleKey = std::move(sampleKey);
        OutputProblemSet(set, block);
    }

protected:
    ~CellEngine() override = default;
};
