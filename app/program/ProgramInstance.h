#pragma once
// The program's start as one instance per program folder (app/shell/SingleInstance.h): a
// later start's request reaches the first program on the instance's listener thread and is
// handed to the user-interface thread, where the main frame shows itself maximised and in
// front.
#include <QPointer>

#include "app/shell/SingleInstance.h"

class CMainFrame;

// frame: the main frame once it exists (read on the user-interface thread; the caller keeps
// the pointer alive as long as the instance).
SingleInstance::Result AcquireProgramInstance(SingleInstance& instance,
                                              const QPointer<CMainFrame>* frame);
