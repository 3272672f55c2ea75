/*
 * A set finds duplicates while a vector keeps the strings in order of arrival for access by index;
 * one mutex guards both, so they hold the same strings whenever it is free.
 */
#include "rules/wendak/core/ResultData.h"

#include "foundation/bindings/Msg.h"

int ResultData::InsertOneResult(const std::wstring& result) {
    std::lock_guard<std::mutex> lock(m_cs);
    // The limit is tested before duplicates: with a limit of 1, inserting the same string twice
    // gives 2 and then -3, not 3.
    if (static_cast<int>(m_ResultVec.size()) >= m_nLimit)
        return -3;
    if (!m_ResultSet.insert(result).second)
        return 3;
    m_ResultVec.push_back(result);
    return 2;
}

int ResultData::GetResultCount() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return static_cast<int>(m_ResultVec.size());
}

bool ResultData::IsFull() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return static_cast<int>(m_ResultVec.size()) >= m_nLimit;
}

std::wstring ResultData::GetData(int idx) const {
    std::lock_guard<std::mutex> lock(m_cs);
    if (idx < 0 || static_cast<size_t>(idx) >= m_ResultVec.size()) {
        SendDiagnostic("ResultData", "ResultData::GetData", __LINE__, "idx < m_ResultVec.size()");
        return std::wstring();
    }
    return m_ResultVec[idx];
}
