#pragma once
// The logger's interface, returned by the logger library's "GetLogPtr". Each call writes one
// line, stamped with the local time of the call, to the file of its level and day.
#include <cstdarg>

#include "platform/runtime/PlatformRt.h"

class VARNEL_INTERFACE iLog {
public:
    // A narrow printf-style line.
    virtual void LogA(const wchar_t* level, const char* format, va_list args) = 0;
    // A wide printf-style line (wide formats use %ls for wide texts).
    virtual void LogW(const wchar_t* level, const wchar_t* format, va_list args) = 0;

protected:
    ~iLog() = default;
};

// Entry point of the library, looked up by name.
using GetLogPtrFn = iLog* (*)();
