#pragma once
// The marker of a running program: a hidden file kFileName in the user's data folder, beside
// the single-instance lock (SingleInstance.h), made when the main frame is built and deleted when
// the frame goes. A marker that is already there was left behind by a run that did not end
// normally (the program was killed or crashed): the user is warned, and the program starts
// all the same. So it does when the marker cannot be made (the folder is not writable). What
// stands at its name and is not a regular file (a folder, a link) was made by no run: it is
// moved aside as it is, to kFileName + ".damaged" (logged), and the marker made in its place.
//
// Threads: the owner's thread (the user-interface thread).
#include <string>

class RunMarker {
public:
    static constexpr const char* kFileName = ".varnel.running";
    static constexpr const wchar_t* kStaleText =
        L"程序上次没有正常退出，请检查最近保存的规则和题目。";
    // Then the marker's path, and on a line of its own why, in the user's words.
    static constexpr const wchar_t* kNotMadeText = L"无法建立程序的运行标记文件：\n";

    enum class State {
        kMade,     // this run made the marker
        kStale,    // an earlier run left it; it now marks this run
        kNotMade,  // it cannot be made (Warning says why)
    };

    // folder: the data folder (UTF-8). Makes the marker there.
    explicit RunMarker(std::string folder);
    // Deletes the marker (not in kNotMade).
    ~RunMarker();
    RunMarker(const RunMarker&) = delete;
    RunMarker& operator=(const RunMarker&) = delete;

    State GetState() const { return state_; }
    const std::string& Path() const { return path_; }
    // What the user is told in kStale and kNotMade; "" in kMade.
    const std::wstring& Warning() const { return warning_; }

private:
    std::string path_;
    State state_ = State::kNotMade;
    std::wstring warning_;
};
