/*
 * Reads the stored textbook row and, when it is absent, stores a one-entry list in its place,
 * reporting the outcome as a Seed.
 */
#include "app/program/BuiltInTextbook.h"

#include <vector>

#include "app/library/LeftRuleView.h"
#include "platform/crindle/JiaoCaiData.h"
#include "services/tablestore/db_global.h"

namespace builtin_textbook {

std::string ListText() {
    const std::vector<JiaoCaiData> list{{kName, CLeftRuleView::kBuiltInKey, SHOW_JiaoCaiType}};
    return JiaoCaiData::SaveStr(list);
}

Seed SeedWhenMissing() {
    std::string value;
    bool found = false;
    // A failed read has to return here: found may still be false, and the write below would
    // follow.
    if (!db_global::TryReadGlobalData(CLeftRuleView::KEY_ALLJIAOCAI, &value, &found))
        return Seed::kUnreadable;
    if (found)
        return Seed::kPresent;
    return db_global::SaveGlobalData(CLeftRuleView::KEY_ALLJIAOCAI, ListText()) ? Seed::kWritten
                                                                                : Seed::kFailed;
}

}  // namespace builtin_textbook
