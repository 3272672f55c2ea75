/*
 * Forwards sample operations to one cached table and publishes the process-wide store pointer
 * through an atomic, so any thread can fetch it.
 */
#include "page/model/db_sample.h"

#include <atomic>
#include <utility>

#include "services/tablestore/Tables.h"

namespace {

std::atomic<db_sample*> g_store{nullptr};

}  // namespace

db_sample::db_sample(std::string connection)
    : table_(tablestore::kSampleTable, std::move(connection)) {}

db_sample::~db_sample() {
    // A failed exchange overwrites its expected value, so it needs this local copy.
    db_sample* self = this;
    // Clears the global pointer only while it still names this store; another store set since then
    // stays installed.
    g_store.compare_exchange_strong(self, nullptr);
}

int db_sample::LoadAll() {
    return table_.LoadAll();
}

bool db_sample::AddRefSample(const std::string& key) {
    return table_.AddUse(key);
}

tablestore::CachedTable::Purged db_sample::Purge(
    const tablestore::CachedTable::StopRequested& stopRequested) {
    return table_.Purge(stopRequested);
}

bool db_sample::Remove(const std::string& key) {
    return table_.Remove(key);
}

std::string db_sample::ReadSampleData(const std::string& key) {
    return table_.Read(key);
}

bool db_sample::SaveSampleData(const std::string& key, const std::string& text) {
    // Only the written flag of the table's save result reaches the caller.
    return table_.Save(key, text).written;
}

int db_sample::UseCount(const std::string& key) const {
    return table_.UseCount(key);
}

size_t db_sample::Size() const {
    return table_.Size();
}

void SetSampleStore(db_sample* store) {
    g_store.store(store);
}

db_sample* GetSampleStore() {
    return g_store.load();
}
