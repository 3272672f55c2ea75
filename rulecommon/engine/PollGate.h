#pragma once
// PollGate: which polls of a walk ask whether its run is over.
//
// A search polls on every candidate it tries. Where a candidate is cheap (one divisor test, one
// digit), asking the run (its stop and finished flags, its idle clock, and the calls that reach
// them) costs as much as the candidate, and a long walk spent half its time asking. A gate lets
// the walk ask on every stride-th poll only, the stride tuned to what the walk's polls cost:
//   - the first poll asks;
//   - the stride doubles while asks come less than kSpacing / 2 apart, up to kMaxStride;
//   - an ask that comes later than kSpacing shrinks it in proportion (to 1 at least), so the
//     next ask comes about kSpacing later again;
//   - an ask that answers "over" sets it back to 1: every later poll asks, so the walk unwinds
//     at once, and a question whose answer may change back (a cut that the next step lifts) is
//     asked anew.
// So a walk whose polls keep their cost asks about every kSpacing (1 ms) and learns of a stop or
// of the idle limit that soon; whatever its polls cost, two asks are at most kMaxStride polls
// apart. Only a walk whose polls became suddenly dearer than 0.1 s / kMaxStride each (about
// 100 µs, after a stretch of polls a thousand times cheaper) takes longer, once.
//
// What a gate costs on a poll that does not ask: one decrement and one branch. A gate belongs
// to one walk, on one thread. Its clock is injectable: tests drive it without waiting.
#include <chrono>
#include <cstdint>

class PollGate {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = TimePoint (*)();

    static constexpr uint32_t kMaxStride = 1024;
    static constexpr std::chrono::nanoseconds kSpacing = std::chrono::milliseconds(1);

    static TimePoint SteadyNow() { return std::chrono::steady_clock::now(); }

    constexpr explicit PollGate(Clock clock = &SteadyNow) : m_clock(clock) {}

    // True on a poll that is to ask; the caller then asks and reports it (Asked).
    bool Due() { return --m_left == 0; }
    // The answer of the ask made at `now` on a due poll: tunes the stride and re-arms the gate.
    void Asked(bool over, TimePoint now);

    // One poll: asks `ask` (a callable answering true when the run is over) when the poll is
    // due, reading the gate's clock after it; false when it is not due or the answer is no.
    template <class Ask>
    bool Over(Ask&& ask) {
        if (!Due())
            return false;
        const bool over = ask();
        Asked(over, m_clock());
        return over;
    }

    // The polls from one ask to the next.
    uint32_t Stride() const { return m_stride; }

private:
    Clock m_clock;
    uint32_t m_left = 1;  // polls until the next ask, that one included
    uint32_t m_stride = 1;
    bool m_asked = false;  // m_lastAsk holds an ask
    TimePoint m_lastAsk{};
};
