#include "rulerows/intcore/ZZSStepPool.h"

#include <algorithm>
#include <array>

#include "platform/runtime/crt_rand.h"

bool ZZSStepPool::Init(const std::vector<int>& counts, int steps) {
    m_pool.clear();
    m_distinct.clear();
    m_counts = counts;
    m_steps = 0;
    m_total = 1;
    m_ready = false;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 1)
            continue;
        m_pool.insert(m_pool.end(), static_cast<size_t>(counts[i]), static_cast<int>(i));
        m_distinct.push_back(static_cast<int>(i));
    }
    if (steps < 0 || steps > kMaxSteps || static_cast<size_t>(steps) > m_pool.size()) {
        m_pool.clear();
        m_distinct.clear();
        return false;
    }
    m_steps = steps;
    for (int i = 0; i < steps; ++i)
        m_total *= m_distinct.size();
    m_ready = true;
    return true;
}

std::vector<int> ZZSStepPool::DrawSequence() const {
    if (!m_ready)
        return {};
    const int steps = m_steps;
    std::vector<int> sequence;
    sequence.reserve(static_cast<size_t>(steps));
    // The rows left to draw from, on the stack when they fit: a worker draws on every step.
    std::array<int, kDrawOnStack> small;
    std::vector<int> large;
    int* left = small.data();
    size_t count = m_pool.size();
    if (count > small.size()) {
        large = m_pool;
        left = large.data();
    } else {
        std::copy(m_pool.begin(), m_pool.end(), small.begin());
    }
    for (int i = 0; i < steps; ++i) {
        const size_t r = static_cast<size_t>(crt_rand()) % count;
        sequence.push_back(left[r]);
        std::copy(left + r + 1, left + count, left + r);
        --count;
    }
    return sequence;
}

std::vector<int> ZZSStepPool::NextSequence(const std::vector<int>& sequence) const {
    if (!m_ready || sequence.size() != static_cast<size_t>(m_steps))
        return {};
    const size_t k = m_distinct.size();
    const size_t steps = sequence.size();
    std::vector<size_t> digit(steps);
    for (size_t i = 0; i < steps; ++i) {
        const auto at = std::find(m_distinct.begin(), m_distinct.end(), sequence[i]);
        if (at == m_distinct.end())
            return {};
        digit[i] = static_cast<size_t>(at - m_distinct.begin());
    }
    std::vector<int> room(k);  // how often each distinct row may still be used
    for (size_t j = 0; j < k; ++j)
        room[j] = m_counts[static_cast<size_t>(m_distinct[j])];
    int overused = 0;  // distinct rows used more often than their count
    for (size_t d : digit) {
        if (--room[d] == -1)
            ++overused;
    }

    // The next number in the walk that is admissible is the smallest admissible sequence
    // above this one (the walk counts in lexicographic order), found without stepping through
    // the numbers between: raise the last digit that can be raised while the digits before it
    // stay admissible, then fill the places after it with the smallest digits that keep the
    // sequence admissible. The places can always be filled: the pool holds at least `steps`
    // entries. Past the largest admissible sequence the walk wraps to the smallest one.
    auto fillFrom = [&](size_t start) {
        std::vector<int> next(steps);
        for (size_t i = 0; i < start; ++i)
            next[i] = m_distinct[digit[i]];
        size_t j = 0;
        for (size_t i = start; i < steps; ++i) {
            while (room[j] <= 0)
                ++j;
            --room[j];
            next[i] = m_distinct[j];
        }
        return next;
    };
    for (size_t i = steps; i-- > 0;) {
        // Give back place i: the digits before it are what may be kept.
        if (room[digit[i]]++ == -1)
            --overused;
        if (overused > 0)
            continue;
        for (size_t d = digit[i] + 1; d < k; ++d) {
            if (room[d] > 0) {
                --room[d];
                digit[i] = d;
                return fillFrom(i + 1);
            }
        }
    }
    return fillFrom(0);  // every room is back to the full count here
}

int ZZSStepPool::GetSteps() const {
    return m_steps;
}

uint64_t ZZSStepPool::GetTotal() const {
    return m_total;
}

std::vector<int> ZZSStepPool::GetPool() const {
    return m_pool;
}

std::vector<int> ZZSStepPool::GetDistinct() const {
    return m_distinct;
}
