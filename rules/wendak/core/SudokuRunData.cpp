/*
 * Collects what the search tasks produce and counts it against the limit. Puzzles and pairs have
 * separate locks, which Reset takes one after the other and never together; readers get copies, so
 * they hold no lock while working on them.
 */
#include "rules/wendak/core/SudokuRunData.h"

#include <algorithm>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/iTivolkProxy.h"

void SudokuRunData::Reset() {
    {
        std::lock_guard<std::mutex> lock(m_timuLock);
        m_TimuSet.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_pairLock);
        m_ResultPairs.clear();
    }
    m_RHData.produced = 0;
    m_RHData.stopped = 0;
    m_RHData.finished = 0;
    m_Loop.Reset();
}

bool SudokuRunData::AddTimu(const std::wstring& timu) {
    std::lock_guard<std::mutex> lock(m_timuLock);
    return m_TimuSet.insert(timu).second;
}

void SudokuRunData::AddResultPair(const std::wstring& timu, const std::wstring& daan) {
    std::lock_guard<std::mutex> pairs(m_pairLock);
    std::lock_guard<std::recursive_mutex> counters(m_RHData.m_cs);
    // Test, count and append happen under the same locks, so tasks finishing together cannot pass
    // the limit. With a limit of 3, the third pair raises produced to 3 and sets finished in the
    // same call; a fourth is dropped.
    if (m_RHData.produced.load() < m_RHData.limit.load()) {
        m_RHData.produced.fetch_add(1);
        m_ResultPairs.emplace_back(timu, daan);
    }
    if (m_RHData.produced.load() >= m_RHData.limit.load())
        m_RHData.finished = 1;
}

std::deque<std::pair<std::wstring, std::wstring>> SudokuRunData::Pairs() const {
    std::lock_guard<std::mutex> lock(m_pairLock);
    return m_ResultPairs;
}

std::wstring SudokuRunData::FirstTimu() const {
    std::lock_guard<std::mutex> lock(m_timuLock);
    // The set is sorted, so with several puzzles this is the smallest text, not the earliest
    // added.
    return m_TimuSet.empty() ? std::wstring() : *m_TimuSet.begin();
}

int SudokuRunData::HardestWorkers() const {
    if (m_nHardestWorkers > 0)
        return m_nHardestWorkers;
    iTivolkProxy* pools = m_pPools ? m_pPools : GetTivolkPtr();
    // At least 1, even without pools or with a processor count of 0.
    return std::max(1, pools ? pools->CacheCpuCount() : 1);
}
