/*
 * Passes the map store's operations on to one CachedTable set up for the "map" table and holds no
 * other state. Saving hands the table a text without a key and gets the key back, which reads, use
 * counts and removals then take. A batch goes to the table as one list, and the result is
 * translated into a MapBatch.
 */
#include "rulecommon/ostrel/db_map.h"

#include <utility>

#include "services/tablestore/Tables.h"

db_map::db_map(std::string connection) : table_(tablestore::kMapTable, std::move(connection)) {}

db_map::~db_map() = default;

std::string db_map::ReadMapData(const std::string& key) {
    return table_.Read(key);
}

std::string db_map::SaveMapData(const std::string& text, plat::WriteFailure* unwritten) {
    tablestore::CachedTable::Saved saved = table_.Save(std::string(), text);
    // The caller may pass null when the reason for an unwritten row does not matter.
    if (unwritten)
        *unwritten = saved.failure;
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself.
    return std::move(saved.key);
}

void db_map::CountTouchedKey(const std::string& key) {
    table_.AddUse(key);
}

MapBatch db_map::SaveMapDataAll(const std::vector<std::string>& texts, const GoOn& goOn) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(texts.size());
    for (const std::string& text : texts)
        values.emplace_back(std::string(), text);
    tablestore::CachedTable::SavedAll saved = table_.SaveAll(values, goOn);
    using From = tablestore::CachedTable::SavedAll::Outcome;
    MapBatch batch;
    // An outcome other than the three named here is reported as refused.
    batch.outcome = saved.outcome == From::kStored    ? MapBatch::Outcome::kStored
                    : saved.outcome == From::kFailed  ? MapBatch::Outcome::kFailed
                    : saved.outcome == From::kStopped ? MapBatch::Outcome::kStopped
                                                      : MapBatch::Outcome::kRefused;
    batch.keys = std::move(saved.keys);
    batch.refused = saved.refused;
    batch.error = std::move(saved.error);
    batch.failure = saved.failure;
    return batch;
}

void db_map::LoadAll() {
    table_.LoadAll();
}

tablestore::CachedTable::Purged db_map::Purge(
    const tablestore::CachedTable::StopRequested& stopRequested) {
    return table_.Purge(stopRequested);
}

void db_map::Remove(const std::string& key) {
    table_.Remove(key);
}

int db_map::UseCount(const std::string& key) const {
    return table_.UseCount(key);
}

size_t db_map::UnsavedCount() const {
    return table_.UnsavedCount();
}
