/*
 * Passes a save's result through unchanged, logging every failure and showing a message box for
 * the first one only.
 */
#include "app/shell/SettingsSaves.h"

#include "app/shell/ShellRegistry.h"
#include "foundation/bindings/LogBinding.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"

bool SettingsSaves::Check(bool saved, const char* what) {
    if (saved)
        return true;
    const std::string file = ShellRegistry::FileName();
    LogError("The settings file %s cannot be written: %s not kept%s", file.c_str(), what,
             told_ ? "" : "; the user is told");
    if (!told_) {
        // Set before the box opens, so a failure checked while it is showing cannot open another.
        told_ = true;
        plat::MessageBox(std::wstring(kNotSavedText) + Utf8ToWide(file) + kNotSavedEndText,
                         L"Varnel", plat::MB_OK | plat::MB_ICONWARNING);
    }
    return false;
}
