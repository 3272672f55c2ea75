#include "rulecommon/engine/WorkerLoop.h"

#include <algorithm>

#include "foundation/records/RHData.h"

namespace {

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

WorkerLoop::WorkerLoop(RHData& head) : m_head(head) {
    StartClock();
}

void WorkerLoop::Configure(const Config& config) {
    m_onThrow = config.onThrow;
    m_throwLimit = std::max(1, config.throwLimit);
    m_idleLimitMs.store(config.idleLimit.count());
}

void WorkerLoop::Reset() {
    m_end.store(RunEnd::kOpen);
    m_thrown.store(0);
    m_started.store(false);
    StartClock();
}

void WorkerLoop::StartClock() {
    m_lastProduced.store(m_head.produced.load());
    m_lastProgressMs.store(NowMs());
}

bool WorkerLoop::IdleTooLong() {
    const int produced = m_head.produced.load();
    const long long now = NowMs();
    if (produced != m_lastProduced.load()) {
        m_lastProduced.store(produced);
        m_lastProgressMs.store(now);
        return false;
    }
    return now - m_lastProgressMs.load() > m_idleLimitMs.load();
}

static_assert((WorkerLoop::kPollsPerClockRead & (WorkerLoop::kPollsPerClockRead - 1)) == 0);

bool WorkerLoop::IsOver() {
    if (m_head.finished.load() != 0 || m_head.stopped.load() != 0)
        return true;
    thread_local unsigned tick = 0;
    if ((++tick & (kPollsPerClockRead - 1)) != 0 || !IdleTooLong())
        return false;
    Finish(RunEnd::kIdle);
    return true;
}

void WorkerLoop::Finish(RunEnd end) {
    if (m_head.finished.load() == 0 && m_head.stopped.load() == 0) {
        RunEnd open = RunEnd::kOpen;
        m_end.compare_exchange_strong(open, end);
    }
    m_head.finished.store(1);
}

void WorkerLoop::Run(const std::function<bool()>& step) {
    if (!m_started.exchange(true))
        StartClock();
    int thrownInARow = 0;
    for (;;) {
        bool more;
        try {
            more = step();
            thrownInARow = 0;
        } catch (int) {
            m_thrown.fetch_add(1);
            if (m_onThrow == OnThrow::kStepFails || ++thrownInARow >= m_throwLimit) {
                Finish(RunEnd::kThrows);
                break;
            }
            more = true;
        }
        if (m_head.produced.load() >= m_head.limit.load()) {
            Finish(RunEnd::kProduced);
            break;
        }
        if (!more) {
            Finish(RunEnd::kExhausted);
            break;
        }
        if (m_head.stopped.load() != 0 || m_head.finished.load() != 0)
            break;
        if (IdleTooLong()) {
            Finish(RunEnd::kIdle);
            break;
        }
    }
    m_head.finished.store(1);
}
