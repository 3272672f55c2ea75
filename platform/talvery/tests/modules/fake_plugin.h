#pragma once
// The rule that the fake plug-ins of the Talvery tests make: an id and the name and parent it
// was made with.
#include <string>

struct FakePluginRule {
    int id;
    std::wstring moduleFileName;
    void* parent;
};

// What a fake plug-in reports of itself ("FakeCounts").
struct FakePluginCounts {
    int created;
    int destroyed;
};
using FakePluginCountsFn = FakePluginCounts (*)();
