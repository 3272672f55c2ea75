#pragma once
// PageFixture with a page control of its own: the control alone in a shown window.
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "PageFixture.h"
#include "page/widgets/PageCtrl.h"

class PageCtrlFixture : public PageFixture {
protected:
    // Makes the window and the control in it, set up and laid out at that client size.
    CPageCtrl& ShowControl(int width, int height) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ctrl = new CPageCtrl(window.get());
        layout->addWidget(ctrl);
        ctrl->OnSetup();
        window->show();
        ctrl->resize(width, height);
        ctrl->UpdateWnd();
        return *ctrl;
    }

    std::unique_ptr<QWidget> window;
    CPageCtrl* ctrl = nullptr;  // owned by the window
};
