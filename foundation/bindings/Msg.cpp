#include "foundation/bindings/Msg.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "interfaces/BusSend.h"

// Formats into a small buffer on the stack; only a longer text is formatted again into a
// string of its own length (at most kStrFormatBuffer - 1 bytes).
std::string StrFormat(const char* format, ...) {
    if (!format)
        return std::string();
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && static_cast<size_t>(n) < sizeof(small)) {
        text.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        const size_t length = std::min(static_cast<size_t>(n), kStrFormatBuffer - 1);
        text.resize(length);
        std::vsnprintf(text.data(), length + 1, format, again);
    }
    va_end(again);
    return text;
}

void SendDiagnostic(const char* file, const char* function, int line, const char* condition) {
    iTivolkProxy* bus = GetTivolkPtr();
    if (!bus)
        return;
    const std::string text = StrFormat("[%s::%s:%d]-[%s]", file, function, line, condition);
    BusDispatch<MSG_DIAGNOSTIC_TEXT>(bus, text.c_str());
}
