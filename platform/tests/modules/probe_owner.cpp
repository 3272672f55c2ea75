// libProbeOwner.so: the one module that owns iProbe and ProbeError.
#include "probe.h"

iProbe::~iProbe() = default;

ProbeError::ProbeError(int c) : std::runtime_error("probe"), code(c) {}
ProbeError::~ProbeError() = default;
