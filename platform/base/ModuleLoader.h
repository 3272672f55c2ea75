#pragma once
// Loading a module of the program by its path: the one place that calls dlopen. A module is
// loaded with RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE: its symbols stay its own, and it is never
// unloaded while the process runs (pool threads and bus handlers run code inside it), so
// giving a handle back only drops the handle.
#include <string>

namespace plat {

// Loads the module at `path`; null when it cannot be loaded (the loader's reason goes to
// standard error).
void* LoadModule(const std::string& path);

// The address of the entry point `name` of a loaded module; null when the module or the entry
// point is missing.
void* ModuleEntry(void* module, const char* name);

template <class Fn>
Fn ModuleEntryAs(void* module, const char* name) {
    return reinterpret_cast<Fn>(ModuleEntry(module, name));
}

// Gives a handle back; null is ignored.
void ReleaseModule(void* module);

// The error box of a module that cannot be loaded or lacks an entry point: `text` under the
// caption "Error" with an error icon (the texts are the callers': "Load Tivolk.dll failed!",
// "GetProcAddress failed!", ...). Never call it with a lock held: the box may wait for the
// user-interface thread.
void ShowModuleError(const wchar_t* text);

}  // namespace plat
