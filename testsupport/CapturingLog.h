/*
 * Turns narrow and wide log calls into one list of narrow lines that a test can read whole or
 * count by exact or partial match. LogA and LogW format their arguments and pass the text to Add,
 * which puts the level in front and appends the line. One mutex guards the list, so worker threads
 * may log while the test reads.
 */
#pragma once
// A logger for tests: keeps every line as "Level: text", installed as this module's logger
// for its lifetime.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/bindings/LogBinding.h"
#include "interfaces/iLog.h"

class CapturingLog final : public iLog {
public:
    CapturingLog() { SetLogInstance(this); }
    // Leaves no logger installed rather than the earlier one, so two instances must not overlap.
    ~CapturingLog() { SetLogInstance(nullptr); }
    CapturingLog(const CapturingLog&) = delete;
    CapturingLog& operator=(const CapturingLog&) = delete;

    void LogA(const wchar_t* level, const char* format, va_list args) override {
        char text[2048];
        // Text beyond 2047 bytes is cut off.
        std::vsnprintf(text, sizeof text, format, args);
        Add(level, text);
    }
    void LogW(const wchar_t* level, const wchar_t* format, va_list args) override {
        wchar_t wide[2048];
        std::vswprintf(wide, sizeof wide / sizeof wide[0], format, args);
        // Measures the converted length first; it is negative when a character has no form in the
        // current locale, and the text then stays empty.
        const int n = std::snprintf(nullptr, 0, "%ls", wide);
        std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        if (n > 0)
            std::snprintf(text.data(), text.size() + 1, "%ls", wide);
        Add(level, text.c_str());
    }

    // Returns a copy, which later logging does not change.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Lines equal to "Level: text".
    size_t Count(const std::string& line) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
    }
    // Lines that contain the text.
    size_t CountContaining(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }

private:
    void Add(const wchar_t* level, const char* text) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%ls: ", level);
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::string(prefix) + text);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
