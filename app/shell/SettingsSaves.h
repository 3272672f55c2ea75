#pragma once
// What follows a save of the program's settings file (ShellRegistry::FileName) that did not
// reach it: each such save is logged with the file and what it held, and the first of a run
// also tells the user, in a message box naming the file, that changes of this run to the
// window's layout, the user's toolbars and the like will not be kept. Later saves of the run
// that fail are logged only: a file that cannot be written at start fails at every save, and
// one question-free notice a run is enough. So no setting is lost silently and none nags.
//
// One per run: the main frame's, which checks the saves at start, at exit and after the user
// customised the toolbars. User-interface thread.
#include <string>

class SettingsSaves {
public:
    // Followed by the file, then kNotSavedEndText.
    static constexpr const wchar_t* kNotSavedText = L"设置无法保存到文件：\n";
    static constexpr const wchar_t* kNotSavedEndText =
        L"\n本次运行中对窗口布局、工具栏等设置的更改将不会保留。";

    // saved: whether the save reached the file; what: what it held, for the log. Returns
    // saved.
    bool Check(bool saved, const char* what);
    // Whether the user was told this run.
    bool Told() const { return told_; }

private:
    bool told_ = false;
};
