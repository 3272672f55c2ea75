/*
 * Prepares the working copy of the settings for a run and hands out passes over its rows. Prepare
 * must finish before MakeSearches, which gives each worker its own row copies; NextProblem then
 * tries rows in random order, sharing used-up row keys through the store.
 */
#include "rules/brennic/core/UnitConvRunData.h"

#include <algorithm>
#include <memory>
#include <string>

#include "numkinds/ZSRange.h"

namespace {

// A rate the search can compute with: a number, not a text form, not 0.
bool UsableRate(const YLS& rate) {
    if (rate.WO == YLS::kDecimal)
        return !rate.XS.BF && !rate.IsZero();
    // The denominator is checked before IsZero is asked.
    if (rate.WO == YLS::kFraction)
        return !rate.FS.m_bText && rate.FS.m_FengMu != 0 && !rate.IsZero();
    return rate.WO == YLS::kInteger && rate.ZS != 0;
}

}  // namespace

UnitConvRunData::UnitConvRunData() : m_SaveData(&m_RHData) {}

void UnitConvRunData::Prepare(const UnitConvCore& loaded) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
        // Assigns the settings part only and brings the loaded head along, so the counters are
        // reset after it, not before.
        static_cast<UnitConvCore&>(*this) = loaded;
        m_RHData.produced.store(0);
        m_RHData.stopped.store(0);
        m_RHData.finished.store(0);
    }
    // Row keys are built from indexes, so a "ROW_0" left from an earlier run would make the new
    // first row look used up.
    m_SaveData.Clear();
    m_Loop.Reset();
    m_dropped = 0;
    std::lock_guard<std::mutex> lock(m_rowsLock);
    std::erase_if(m_vecRows, [](const UnitConvCoreRow& row) { return !row.V; });
    for (UnitConvCoreRow& row : m_vecRows) {
        for (GroupUnit* g : {&row.m_GU_LL, &row.m_GU_LR, &row.m_GU_RL, &row.m_GU_RR}) {
            // Disabled units go first, so the dropped count covers only enabled units with an
            // unusable rate.
            g->RemoveDisabledUnits();
            m_dropped += std::erase_if(g->m_Units, [](const OneUnit& u) {
                try {
                    return !UsableRate(u.RT);
                } catch (int) {
                    // A rate that cannot even be tested counts as unusable.
                    return true;
                }
            });
        }
    }
}

std::vector<UnitRowSearch> UnitConvRunData::MakeSearches() {
    std::lock_guard<std::mutex> lock(m_rowsLock);
    std::vector<UnitRowSearch> rows;
    rows.reserve(m_vecRows.size());
    const auto usedUp = std::make_shared<UsedUp>();  // this worker's
    for (const UnitConvCoreRow& row : m_vecRows)
        rows.emplace_back(row, &m_SaveData, &m_RHData, m_YouHua, &m_Loop, usedUp);
    return rows;
}

bool UnitConvRunData::Over() {
    return m_RHData.produced.load() >= m_RHData.limit.load() || m_Loop.IsOver();
}

bool UnitConvRunData::NextProblem(std::vector<UnitRowSearch>& rows) {
    // Keeps the range below from becoming 0..−1; three rows give 0..2.
    if (rows.empty())
        return false;
    ZSRange order(0, static_cast<int64_t>(rows.size()) - 1);
    int i = 0;
    if (!order.Rand(i))
        return false;
    for (;;) {
        if (Over())
            return false;
        // Workers copy the rows in the same order, so an index names the same row for each of
        // them.
        const std::wstring key = L"ROW_" + std::to_wstring(i);
        if (!m_SaveData.IsTried(key)) {
            if (rows[static_cast<size_t>(i)].TryRow(key))
                return true;
            if (Over())
                return false;  // the row was cut short, not used up
            m_SaveData.TryAddKey(key);
        }
        if (!order._AutoNext())
            return false;
        i = order.GetCurRand();
    }
}
