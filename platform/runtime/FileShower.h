#pragma once
// Showing a file in its folder goes through one replaceable handler, as message boxes do: the
// program installs one that asks the desktop's file manager to show the file selected; tests
// install a recorder, so no test talks to the desktop. Without a handler nothing is shown. The
// handler says whether the file could be shown, so that the caller can tell the user where it
// is otherwise.
#include <string>
#include <vector>

#include "platform/runtime/PlatformRt.h"

namespace plat {

class VARNEL_INTERFACE iFileShower {
public:
    // path: a file's full path. False when nothing on this desktop can show it.
    virtual bool ShowFile(const std::wstring& path) = 0;

protected:
    ~iFileShower() = default;
};

// Installs the handler (null: none); returns the previous one.
PLATFORM_RT_API iFileShower* SetFileShower(iFileShower* shower);
// Shows the file in its folder through the handler: its answer; false without one.
PLATFORM_RT_API bool ShowFileInFolder(const std::wstring& path);

// Records every file it is asked to show and answers as told (true unless SetAnswer says
// otherwise); installs itself while it lives. For the thread that asks (the test's own).
class FileShowerRecorder final : public iFileShower {
public:
    FileShowerRecorder() { previous_ = SetFileShower(this); }
    ~FileShowerRecorder() { SetFileShower(previous_); }
    FileShowerRecorder(const FileShowerRecorder&) = delete;
    FileShowerRecorder& operator=(const FileShowerRecorder&) = delete;

    bool ShowFile(const std::wstring& path) override {
        shown_.push_back(path);
        return answer_;
    }
    const std::vector<std::wstring>& Shown() const { return shown_; }
    void SetAnswer(bool answer) { answer_ = answer; }

private:
    std::vector<std::wstring> shown_;
    bool answer_ = true;
    iFileShower* previous_ = nullptr;
};

}  // namespace plat
