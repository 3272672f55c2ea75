#pragma once
// PollGate: which polls of a walk ask whether its run is over.
//
// A search polls on every candidate it tries. Where a candidate is cheap (one divisor test, one
// digit), asking the run (the calls down to its stop and finished flags) costs about as much as
// the candidate. A gate lets the walk ask on every kStride-th poll only:
//   - the first poll asks;
//   - after an answer "no", the kStride-th poll from there asks;
//   - after an answer "over", the next poll asks again: the walk unwinds at once, and a
//     question whose answer may change back (a cut that the next step lifts) is asked anew.
// The stride is fixed: it does not follow the clock or what the polls cost, so a walk asks
// within kStride polls of any moment, whatever its polls cost and however they changed. The
// asks themselves only read flags (WorkerLoop::IsOver); the idle limit is watched by the
// engine's master (WorkerLoop::WatchIdle), not through the walks' polls. A walk whose single
// poll may step over very many values (a range walk through a digit filter) asks inside that
// walk too (ZSRange's walk stop).
//
// What a gate costs on a poll that does not ask: one decrement and one branch. A gate belongs
// to one walk, on one thread.
#include <cstdint>

class PollGate {
public:
    // Polls from one ask to the next while the answers are "no". A poll stands for one
    // candidate (a division, a digit tried): 256 of them take microseconds, and asking on
    // every 256th keeps the asks (calls down to two flag loads) out of what the cheapest walks
    // cost (the long division's digit trials; every 16th cost them a seventh more).
    static constexpr uint32_t kStride = 256;

    // One poll: asks `ask` (a callable answering true when the run is over) when the poll is
    // due; false when it is not due or the answer is no.
    template <class Ask>
    bool Over(Ask&& ask) {
        if (--m_left != 0)
            return false;
        const bool over = ask();
        m_left = over ? 1 : kStride;
        return over;
    }

private:
    uint32_t m_left = 1;  // polls until the next ask, that one included (1 to kStride)
};
