#pragma once
// The problem set of an engine core whose run fills a problem store (the integer core's
// SaveData or any store with the same readers): what MakeProblemSet gives at the end of a run.
#include <cstddef>
#include <string>
#include <utility>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rulecommon/engine/RunEnd.h"

// The store is brought to the wanted count (Store::Prune); with `fillIn`, a run of problem
// type TX 2 then has one number of every answer replaced by the fill text
// (Store::MakeFillIn). Every problem is given with the weight `weigh(question)` for the
// template; when the run was not stopped and fewer than wanted were made, the set's notice
// tells the user so, as the way the run ended allows (RunNotice: how many different problems
// the rule allows, or how many were made in the time the run had). The title and sample key
// are left to the caller.
template <class Store, class Weigh>
ProblemSet MakeStoreProblemSet(Store& store, const RHData& head, RunEnd end,
                               std::wstring templateName, bool fillIn, Weigh&& weigh) {
    store.Prune();
    if (fillIn && head.TT.TX == 2)
        store.MakeFillIn();
    ProblemSet set;
    set.templateName = std::move(templateName);
    set.problems.reserve(store.GetSize());
    for (std::size_t i = 0; i < store.GetSize(); ++i) {
        const auto& [question, answer] = store.GetProblem(i);
        set.problems.push_back({question, answer, weigh(question)});
    }
    set.notice = RunNotice(head.stopped.load() != 0, head.produced.load(), head.wanted.load(), end);
    return set;
}
