#pragma once
// The desktop provider of a Qt program (see interfaces/iDesktop.h): the clipboard and the
// screen's DPI through Qt. Build it on the user-interface thread after the QGuiApplication
// exists; it installs itself with SetDesktop on the given service instance and removes itself
// when destroyed (destroy it on that thread once no other thread can still call the service's
// clipboard or DPI operations).
// - The clipboard is used only on the thread the provider was built on; on any other thread
//   setting it fails and reading it gives an empty text.
// - The DPI is read from the screen nearest the top-left corner when the provider is built
//   and again at each call on its own thread; other threads get the last value read.
#include <QThread>
#include <atomic>

#include "interfaces/iTivolkProxy.h"

class QtDesktop final : public iDesktop {
public:
    // service: the instance to install into (null installs nowhere); it must outlive the
    // provider.
    explicit QtDesktop(iTivolkProxy* service);
    ~QtDesktop();
    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    bool SetClipboardText(const std::wstring& text) override;
    std::wstring GetClipboardText() override;
    int ScreenDpi() override;

private:
    bool OnOwnThread() const;
    int ReadDpi();

    iTivolkProxy* service_;
    QThread* thread_;
    std::atomic<int> dpi_{0};
};
