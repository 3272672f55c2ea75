/*
 * Turns a finished problem set into cells and delivers them. OutputProblemSet either fills the
 * caller's block and stops there, or fills a local one, passes it to HandOverBlock and then sends
 * the notice.
 */
#include "rulecommon/output/EngineOutput.h"

#include <algorithm>

#include "interfaces/BusIds.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

// " [答案]"
const wchar_t kAnswerSuffix[] = L" [\u7B54\u6848]";

}  // namespace

void WriteProblemSet(const ProblemSet& set, CellDataOneSet& block) {
    CellBaseData cell;
    // The template name is the same for the whole set, so it is set once; the loop replaces only
    // the texts.
    cell.SetCellTmpltName(set.templateName);
    for (const Problem& problem : set.problems) {
        cell.SetText(problem.question, std::wstring());
        cell.SetHideStr(problem.answer, static_cast<unsigned>(std::max(problem.weight, 0)));
        block.PushData_OS(cell);
    }
}

void HandOverBlock(CellDataOneSet& block, const std::wstring& title, const std::string& sampleKey) {
    block.GetTitleData_OS()->SetText(title, title + kAnswerSuffix);
    // The set is the rule's sample: the rule tree shows it as the rule's picture.
    if (!sampleKey.empty())
        block.SampleSave_OS(sampleKey);
    SendTivolkMsg<MSG_SUBJECTS_READY>(&block);
}

void OutputProblemSet(const ProblemSet& set, CellDataOneSet* block) {
    if (block) {
        WriteProblemSet(set, *block);
        if (set.showAnswers)
            block->ShowTimu_OS(0);
        return;
    }
    // A stack object is enough because the send in HandOverBlock is synchronous: the receiver runs
    // before this block ends.
    CellDataOneSet local;
    WriteProblemSet(set, local);
    if (set.showAnswers)
        local.ShowTimu_OS(0);
    HandOverBlock(local, set.title, set.sampleKey);
    if (!set.notice.empty())
        SendUserNotice(set.notice);
}
