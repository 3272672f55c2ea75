#pragma once
// ResultData: a locked list of distinct result strings (answers, or puzzle + answer), shared by
// the search tasks of one generation. It accepts at most m_nLimit results.
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ResultData {
public:
    explicit ResultData(int limit = 1) : m_nLimit(limit) {}

    // Under the lock: while fewer than the limit are held, a new string is added (2) and a
    // known one is not (3); once the limit is reached every string gives -3.
    int InsertOneResult(const std::wstring& result);
    int GetResultCount() const;
    // True once the list holds its limit.
    bool IsFull() const;
    // A copy of entry idx; an index out of range is reported and gives "".
    std::wstring GetData(int idx) const;

    const int m_nLimit;

private:
    mutable std::mutex m_cs;
    std::set<std::wstring> m_ResultSet;
    std::vector<std::wstring> m_ResultVec;
};
