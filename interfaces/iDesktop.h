#pragma once
// What the service library needs of the desktop: the clipboard's text and the screen's DPI.
// The service library has no user interface of its own; the program's Qt host implements this
// and installs it with iTivolkProxy::SetDesktop. Without a provider the clipboard is empty
// (setting it fails) and the DPI is 96.
//
// Contract of a provider
// - Called from any thread. A provider answers what it can on the calling thread and refuses
//   the rest (the Qt provider reaches the clipboard only on the user-interface thread).
// - It stays valid while it is installed: replace it (or install null) before it goes, at a
//   moment when no other thread can be calling it.
#include <string>

#include "platform/runtime/PlatformRt.h"

class VARNEL_INTERFACE iDesktop {
public:
    // Replaces the clipboard's content with the text; false when the clipboard cannot be set.
    virtual bool SetClipboardText(const std::wstring& text) = 0;
    // The clipboard's text; empty when it holds none or cannot be read.
    virtual std::wstring GetClipboardText() = 0;
    // The effective DPI of the screen nearest the top-left corner (96 at 100 % scaling); 0
    // when it is not known.
    virtual int ScreenDpi() = 0;

protected:
    ~iDesktop() = default;
};
