#pragma once
// The integer a call throws (the number kinds and records throw their error codes as int).
#include <functional>

// The int thrown by f, or 0 when it throws nothing.
inline int Thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (int code) {
        return code;
    }
    return 0;
}
