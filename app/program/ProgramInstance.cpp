#include "app/program/ProgramInstance.h"

#include <QCoreApplication>

#include "app/program/MainFrame.h"

SingleInstance::Result AcquireProgramInstance(SingleInstance& instance,
                                              const QPointer<CMainFrame>* frame) {
    return instance.Acquire([frame] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [frame] {
                if (CMainFrame* window = *frame)
                    window->ShowFromOutside();
            },
            Qt::QueuedConnection);
    });
}
