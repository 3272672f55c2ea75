// libProbeMaker.so: makes an object of both interfaces and throws both errors.
#include <typeinfo>

#include "probe.h"

namespace {

// Two polymorphic bases give one object two interface subobjects, which is what a cross cast
// between them needs.
class Both final : public iProbe, public iLocalProbe {
public:
    explicit Both(int value) : value_(value) {}
    int Value() const override { return value_; }
    int Twice() const override { return 2 * value_; }

private:
    int value_;
};

}  // namespace

#define PROBE_ENTRY extern "C" __attribute__((visibility("default")))

PROBE_ENTRY iProbe* ProbeMake(int value) {
    return new Both(value);
}

PROBE_ENTRY void ProbeFree(iProbe* probe) {
    // Goes through iProbe because its destructor is public and virtual; that of iLocalProbe is
    // protected.
    delete probe;
}

PROBE_ENTRY void ProbeRaise(int code) {
    throw ProbeError(code);
}

PROBE_ENTRY void ProbeRaiseLocal(int code) {
    LocalProbeError error;
    // The code is set on a named object because LocalProbeError has no constructor that takes one.
    error.code = code;
    throw error;
}

PROBE_ENTRY const std::type_info* ProbeOwnedType() {
    return &typeid(iProbe);
}

PROBE_ENTRY const std::type_info* ProbeLocalType() {
    return &typeid(iLocalProbe);
}
