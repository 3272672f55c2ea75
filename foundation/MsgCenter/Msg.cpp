/*
 * Formats printf-style text through a bounded heap buffer and dispatches failed checks as such
 * text on the service bus; without a bus the diagnostic is dropped.
 */
#include "foundation/MsgCenter/Msg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

std::string StrFormat(const char* format, ...) {
    if (!format)
        return std::string();
    auto buffer = std::make_unique<char[]>(kStrFormatBuffer);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer.get(), kStrFormatBuffer, format, args);
    va_end(args);
    // Cast to size_t, a negative error result would turn into the longest length allowed below.
    if (n < 0)
        return std::string();
    // vsnprintf cuts a longer text and always terminates it.
    const size_t length = std::min(static_cast<size_t>(n), kStrFormatBuffer - 1);
    return std::string(buffer.get(), length);
}

void SendDiagnostic(const char* file, const char* function, int line, const char* condition) {
    iTivolkProxy* bus = GetTivolkPtr();
    if (!bus)
        return;
    const std::string text = StrFormat("[%s::%s:%d]-[%s]", file, function, line, condition);
    // The message carries a bare pointer into text, valid only until this function returns.
    bus->Dispatch(MSG_DIAGNOSTIC_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0);
}
