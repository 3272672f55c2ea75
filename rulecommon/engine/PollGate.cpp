#include "rulecommon/engine/PollGate.h"

#include <algorithm>

void PollGate::Asked(bool over, TimePoint now) {
    if (over) {
        m_stride = 1;
    } else if (m_asked) {
        const auto since = now - m_lastAsk;
        if (since < kSpacing / 2) {
            m_stride = std::min(m_stride * 2, kMaxStride);
        } else if (since > kSpacing) {
            // In proportion: the polls of the last stride took `since`, so this many take about
            // kSpacing. `since` > kSpacing, so the result is below the stride.
            const auto scaled = static_cast<int64_t>(m_stride) * kSpacing.count() / since.count();
            m_stride = static_cast<uint32_t>(std::max<int64_t>(1, scaled));
        }
    }
    m_asked = true;
    m_lastAsk = now;
    m_left = m_stride;
}
