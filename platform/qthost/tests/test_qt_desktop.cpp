#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/ModuleLoader.h"
#include "platform/qthost/QtDesktop.h"
#include "testsupport/TempDir.h"

namespace {

// The provider installed into the service library as the program loads it.
TEST(QtDesktop, ClipboardOnTheUiThreadAndDpiThroughTheServiceLibrary) {
    void* lib = plat::LoadModule(VARNEL_BIN_DIR "/libTivolk.so");
    ASSERT_NE(lib, nullptr);
    auto newInstance = plat::ModuleEntryAs<NewInstanceFn>(lib, "NewInstance");
    auto deleteInstance = plat::ModuleEntryAs<DeleteInstanceFn>(lib, "DeleteInstance");
    ASSERT_TRUE(newInstance && deleteInstance);
    iTivolkProxy* service = newInstance();

    // The application makes Qt's runtime folder, below the temporary folder (runtime-<user>)
    // when XDG_RUNTIME_DIR is not set: then one of the test's own, private as mkdtemp makes it,
    // removed after the application.
    TempDir runtime("varnel_qt_");
    const bool ownRuntime = !std::getenv("XDG_RUNTIME_DIR");
    if (ownRuntime)
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    int argc = 1;
    char name[] = "qthost_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    {
        QtDesktop desktop(service);
        EXPECT_TRUE(service->SetClipboardText(std::wstring(L"a\u563F\0b", 4)));
        EXPECT_EQ(service->GetClipboardText(), L"a\u563F");  // up to the first NUL
        EXPECT_EQ(service->GetDpiInfo(), 96);                // the offscreen screen

        bool setOk = true;
        std::wstring got = L"x";
        int dpi = 0;
        std::thread([&] {
            setOk = service->SetClipboardText(L"other thread");
            got = service->GetClipboardText();
            dpi = service->GetDpiInfo();
        }).join();
        EXPECT_FALSE(setOk);
        EXPECT_EQ(got, L"");
        EXPECT_EQ(dpi, 96);  // the value read on the user-interface thread
        EXPECT_EQ(service->GetClipboardText(), L"a\u563F");
    }
    // The provider removed itself: no clipboard, the default DPI.
    EXPECT_FALSE(service->SetClipboardText(L"gone"));
    EXPECT_EQ(service->GetClipboardText(), L"");
    EXPECT_EQ(service->GetDpiInfo(), 96);
    deleteInstance(service);
    plat::ReleaseModule(lib);
    if (ownRuntime)
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
