#pragma once
// The types of the cross-module test (test_cross_module.cpp), in the two forms an interface
// between modules takes here.
#include <stdexcept>

// Owned by libProbeOwner.so, as the page library owns its template base: declared with the
// owner's export macro, its key function (the first virtual function not defined inline,
// here the destructor) defined in the owner's own sources. Its vtable and type information
// are emitted and exported once, by the owner; every module that uses it links the owner and
// binds to that one copy, also when loaded with RTLD_LOCAL.
#define PROBE_OWNER_API __attribute__((visibility("default")))

class PROBE_OWNER_API iProbe {
public:
    virtual ~iProbe();
    virtual int Value() const = 0;
};

class PROBE_OWNER_API ProbeError : public std::runtime_error {
public:
    explicit ProbeError(int code);
    ~ProbeError() override;
    int code;
};

// Header only and without an owner, as the contracts of interfaces/ are: every module that
// uses it emits its own copy of its type information, hidden in that module.
class iLocalProbe {
public:
    virtual int Twice() const = 0;

protected:
    ~iLocalProbe() = default;
};

struct LocalProbeError {
    virtual ~LocalProbeError() = default;
    int code = 0;
};
