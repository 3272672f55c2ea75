#pragma once
// Modal message boxes go through one replaceable handler: the program installs one that
// shows a real dialog on the UI thread, tests install a recorder. Without a handler (tools,
// the stand-in service) nobody can be asked: the text goes to standard error and to the log
// (through the text sink that the logger installs), and the cautious answer is returned.
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/PlatformRt.h"

namespace plat {

// Button and icon flags, and answers, with the values the system's code uses.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class VARNEL_INTERFACE iMessageBoxHandler {
public:
    virtual int Show(const std::wstring& text, const std::wstring& caption, unsigned type) = 0;

protected:
    ~iMessageBoxHandler() = default;
};

// Installs the handler (null: back to the default); returns the previous one.
PLATFORM_RT_API iMessageBoxHandler* SetMessageBoxHandler(iMessageBoxHandler* handler);
PLATFORM_RT_API int MessageBox(const std::wstring& text, const std::wstring& caption,
                               unsigned type = MB_OK);

// The answer a box gives when nobody can be asked, the cautious one: No for a yes/no
// question, Cancel for OK/Cancel and Yes/No/Cancel, OK for a box with only OK.
PLATFORM_RT_API int DefaultAnswer(unsigned type);

// Where the text of a box that nobody could be asked goes besides standard error; the logger
// installs a sink that writes it to the log. Null removes it. Returns the previous sink. A
// sink must not show a box.
using BoxTextSink = void (*)(const wchar_t* caption, const wchar_t* text);
PLATFORM_RT_API BoxTextSink SetBoxTextSink(BoxTextSink sink);

// Records every box and answers with a fixed reply; installs itself while it lives.
class MessageBoxRecorder final : public iMessageBoxHandler {
public:
    struct Entry {
        std::wstring text;
        std::wstring caption;
        unsigned type;
    };

    explicit MessageBoxRecorder(int answer = IDOK) : answer_(answer) {
        previous_ = SetMessageBoxHandler(this);
    }
    ~MessageBoxRecorder() { SetMessageBoxHandler(previous_); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({text, caption, type});
        return answer_;
    }
    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    void SetAnswer(int answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int answer_;
    iMessageBoxHandler* previous_ = nullptr;
};

}  // namespace plat
