#pragma once
// The file shower of a Qt program: the desktop's file manager is asked on the session bus to
// show the file selected in its folder (org.freedesktop.FileManager1.ShowItems) when the bus
// has one (running or activatable); otherwise, or when the call fails, the file's folder is
// opened with the desktop's default application. The call does not wait for the file manager.
// The file counts as shown when a file manager is on the bus or the folder's launcher started.
// Built on the user-interface thread after the application object; installs itself while it lives.
#include <QString>
#include <string>

#include "platform/runtime/FileShower.h"

namespace plat {

// The file's URI as the file manager takes it (file://, percent-encoded).
QString FileUri(const std::wstring& path);

class QtFileShower final : public iFileShower {
public:
    QtFileShower();
    ~QtFileShower();
    QtFileShower(const QtFileShower&) = delete;
    QtFileShower& operator=(const QtFileShower&) = delete;

    bool ShowFile(const std::wstring& path) override;

private:
    iFileShower* previous_;
};

}  // namespace plat
