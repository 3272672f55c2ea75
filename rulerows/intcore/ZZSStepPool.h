#pragma once
// ZZSStepPool: the operation rows one problem may draw its operations from. Every enabled row
// stands in the pool as often as its count; a sequence of operations is a list of `steps` row
// indices in which no row occurs more often than its count.
//
// Sequences are also enumerated: with k distinct rows, a sequence is read as a number of
// `steps` digits in base k (a digit is the row's position among the distinct rows, the first
// element the most significant digit), and NextSequence gives the next admissible sequence
// in the order of those numbers, wrapping at k^steps. It finds it directly, in time linear in
// steps and k, not by counting through the numbers between (which can be billions apart:
// from the last admissible sequence of 20 rows of count 1 and 10 steps to the first).
//
// Thread-safety: Init runs while no worker uses the pool (a run's preparation); after it the
// pool only reads what Init filled, so DrawSequence, NextSequence and the getters may run on
// every worker at once without a lock (a lock taken on every draw made the workers wait).
#include <cstddef>
#include <cstdint>
#include <vector>

class ZZSStepPool {
public:
    // The largest number of steps a pool enumerates (k^steps stays below 2^64 for k <= 20).
    static constexpr int kMaxSteps = 10;

    // Fills the pool from every row's signed count (positive: the row is enabled; zero or
    // negative: it is not) and the number of steps. False, leaving an empty pool that draws
    // nothing, when steps is negative or above kMaxSteps, or more than the pool holds.
    bool Init(const std::vector<int>& counts, int steps);

    // A random admissible sequence of `steps` row indices, drawn without replacement from
    // the pool with the per-thread rand. Empty for 0 steps and for an empty pool.
    std::vector<int> DrawSequence() const;
    // The next admissible sequence after the given one in the enumeration; the given one
    // itself when it is the only one. Empty when the given sequence is not a sequence of this
    // pool (wrong length, a row that is not in the pool) or the pool is empty.
    std::vector<int> NextSequence(const std::vector<int>& sequence) const;

    int GetSteps() const;
    // k^steps (1 for 0 steps).
    uint64_t GetTotal() const;
    // Every enabled row's index, as often as its count.
    std::vector<int> GetPool() const;
    // The enabled rows' indices in row order.
    std::vector<int> GetDistinct() const;

private:
    // Pools of up to this many rows are drawn from on the stack.
    static constexpr size_t kDrawOnStack = 64;

    std::vector<int> m_pool;
    std::vector<int> m_distinct;
    std::vector<int> m_counts;  // the signed count of every row
    int m_steps = 0;
    uint64_t m_total = 1;
    bool m_ready = false;  // Init succeeded
};
