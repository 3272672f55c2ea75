#pragma once
// The program's start as one instance per data folder (app/shell/SingleInstance.h, in the
// user's data folder, foundation/UserDataDir.h): a later start's request reaches the first
// program on the instance's listener thread and is handed to the user-interface thread, where
// the main frame shows itself maximised and in front.
#include <QPointer>
#include <memory>

#include "app/shell/SingleInstance.h"

class CMainFrame;

// What a later start tells the user once the running program answered.
inline constexpr const wchar_t* kAlreadyRunningText = L"程序已经在运行。";

// frame: the main frame once it exists (read on the user-interface thread; the caller keeps
// the pointer alive as long as the instance).
SingleInstance::Result AcquireProgramInstance(SingleInstance& instance,
                                              const QPointer<CMainFrame>* frame);

// The start of the program in the user's data folder (made when missing): true when this start
// goes on, holding *instance. false when another start runs in that folder: when its window
// answered, the user is told kAlreadyRunningText (its window is already in front); when none
// answered, the start ends silently.
bool StartProgramInstance(std::unique_ptr<SingleInstance>& instance,
                          const QPointer<CMainFrame>* frame);
