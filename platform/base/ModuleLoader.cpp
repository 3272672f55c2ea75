/*
 * Thin wrappers over dlopen, dlsym and dlclose that pass a module around as a plain handle, null
 * meaning it did not load.
 */
#include "platform/base/ModuleLoader.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/runtime/MessageBox.h"

namespace plat {

void* LoadModule(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        // Kept in a variable because dlerror clears its message once read; it may also return
        // null.
        const char* reason = dlerror();
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), reason ? reason : "?");
    }
    return module;
}

void* ModuleEntry(void* module, const char* name) {
    return module && name ? dlsym(module, name) : nullptr;
}

void ReleaseModule(void* module) {
    if (module)
        dlclose(module);
}

void ShowModuleError(const wchar_t* text) {
    MessageBox(text, L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace plat
