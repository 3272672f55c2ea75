#pragma once
// A handler of bus messages. Arguments are pointer-sized so they can carry addresses.
#include <cstdint>

#include "platform/runtime/PlatformRt.h"

class VARNEL_INTERFACE iMsg {
public:
    virtual intptr_t Run(unsigned int id, uintptr_t wparam, intptr_t lparam, int& handled) = 0;
    virtual void Reset() = 0;

protected:
    ~iMsg() = default;
};
