#pragma once
// The problem set of an integer run (the integer and remainder rules): the cell template that
// shows a problem of the rule's type, and the set the run's problem store gives.
#include <string>
#include <utility>

#include "foundation/records/TiType.h"
#include "rulecommon/engine/StoreProblemSet.h"
#include "rulerows/intcore/SaveData.h"

// Column form (TX 1) or one line, each with boxes to fill in when TXE is 1.
inline std::wstring IntegerTemplateName(const TiType& type) {
    if (type.TX == 1)
        return type.TXE == 1 ? L"ZZSShuShiTianShuTemplete" : L"ZZSShuShiTemplete";
    if (type.TX == 0 && type.TXE == 1)
        return L"ZZSTianShuTemplete";
    return L"ZZSTemplete";
}

// The store brought to the wanted count, fill-in for TX 2, each problem weighed by `weigh`,
// in the template of the head's problem type (MakeStoreProblemSet).
template <class Weigh>
ProblemSet MakeIntegerProblemSet(SaveData& store, const RHData& head, RunEnd end, Weigh&& weigh) {
    return MakeStoreProblemSet(store, head, end, IntegerTemplateName(head.TT), true,
                               std::forward<Weigh>(weigh));
}
