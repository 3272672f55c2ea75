#pragma once
// UnitSearch: what a unit value search asks of the conversion row that drives it: the depth
// counter moved by each first value and each exhausted unit, the row's range step that
// accepts or refuses a unit's new value, the row's finishing of a complete filling, and
// whether the search has ended (its run is over), after which a unit's walk steps no further,
// and the stop a unit's walk asks while it steps over values its range or the target refuses.
#include <cstdint>
#include <vector>

#include "numkinds/ZSRange.h"

class OneUnit;

// Whole values given by their classes: residues[j] + q × modulus for every whole q, residues
// ascending in [0, modulus); modulus 0: the one value residues[0]. A walk sets every value
// (modulus 1, residue 0) before it asks its row (an empty set of classes holds no value).
struct ValueClasses {
    int64_t modulus = 1;
    std::vector<int64_t> residues;
};

class UnitSearch {
public:
    virtual ~UnitSearch() = default;
    // One unit more (or less) carries a value.
    virtual void increace() = 0;
    virtual void decreace() = 0;
    // The row's range step after a unit's value was fixed; false refuses the value.
    virtual bool AcceptValue() = 0;
    // Every unit of the asked term has its value: true when the row takes the problem.
    virtual bool EmitProblem() = 0;
    // The search has ended: the walks of its units end (as if exhausted) instead of offering
    // the rest of their values to a row that refuses them all.
    virtual bool Ended() const { return false; }
    // What a unit's value walk asks while it steps over values that its range's filter or
    // flags or the row's target refuse (through a filter that admits few values of a wide
    // range, seconds of them between two values the row sees): true ends the walk as if
    // exhausted, and the search has then ended. The empty stop ({}) is never asked.
    virtual ZSRange::WalkStop WalkStop() { return {}; }
    // What the row knows of the whole values a unit about to walk can take: kAny (nothing),
    // kNone (no value can close the row), or kEvery: only the values of classes.
    enum class Step { kAny, kNone, kEvery };
    virtual Step ValueStep(const OneUnit& unit, ValueClasses& classes) {
        (void)unit, (void)classes;
        return Step::kAny;
    }
};
