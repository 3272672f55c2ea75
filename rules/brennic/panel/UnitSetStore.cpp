/*
 * Moves the unit configuration between the global settings and a SetUnit: reading and saving pass
 * the text through unparsed, and only loading interprets it, after checking the root name.
 */
#include "rules/brennic/panel/UnitSetStore.h"

#include "foundation/tree/serialize_utf8.h"
#include "services/tablestore/db_global.h"

namespace unitsetstore {

std::string ReadText() {
    return db_global::ReadGlobalData(kSettingName);
}

bool SaveText(const std::string& text, plat::WriteFailure* failure) {
    return db_global::SaveGlobalData(kSettingName, text, failure);
}

SetUnit Load() {
    SetUnit units;
    serialize_utf8 root;
    if (root.load(ReadText()) && root.get_name() == "SU")
        units.Load(&root);  // a refused configuration leaves it empty
    return units;
}

}  // namespace unitsetstore
