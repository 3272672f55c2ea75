/*
 * Keeps one service instance for the module and offers short calls on it. GetTivolkPtr returns the
 * atomic pointer when it is set and otherwise loads the library and creates the instance under
 * g_mutex. The wrappers below fetch the instance on each call, so the first one used may trigger
 * the load. ReleaseTivolkPtr undoes this in reverse order, instance first and library second, and
 * runs from a static destructor.
 */
#include "foundation/bindings/TivolkBinding.h"

#include <atomic>
#include <mutex>

#include "foundation/dirs/ProgramDir.h"
#include "interfaces/BusSend.h"
#include "platform/base/ModuleLoader.h"

namespace {

// Worker threads may reach the binding first, so the load is serialised.
std::mutex g_mutex;
void* g_library = nullptr;
bool g_loaded = false;  // g_instance came from the library
std::atomic<iTivolkProxy*> g_instance{nullptr};
std::atomic<bool> g_ended{false};  // the module's static objects are being destroyed

// Releases the instance when the module's static objects are destroyed; from then on the
// module does not load the library again (a later static destructor gets no instance).
struct ModuleEnd {
    ~ModuleEnd() {
        // Set before the release: a load already under way under the lock is then undone by the
        // release, and a later one is turned away.
        g_ended.store(true);
        ReleaseTivolkPtr();
    }
} g_moduleEnd;

}  // namespace

iTivolkProxy* GetTivolkPtr() {
    if (iTivolkProxy* instance = g_instance.load(std::memory_order_acquire))
        return instance;
    const wchar_t* error = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Checked again because another thread may have created the instance while this one
        // waited.
        if (iTivolkProxy* instance = g_instance.load(std::memory_order_acquire))
            return instance;
        if (g_ended.load())
            return nullptr;
        if (!g_library) {
            g_library = plat::LoadModule(ProgramDir() + "libTivolk.so");
            if (!g_library)
                error = L"Load Tivolk.dll failed!";
        }
        // A library loaded by an earlier call is reused here. When NewInstance itself returns
        // null, no message is shown, the library stays loaded and the next call asks again.
        if (g_library) {
            auto newInstance = plat::ModuleEntryAs<NewInstanceFn>(g_library, "NewInstance");
            if (!newInstance) {
                error = L"GetProcAddress failed!";
            } else if (iTivolkProxy* instance = newInstance()) {
                g_loaded = true;
                g_instance.store(instance, std::memory_order_release);
                return instance;
            }
        }
    }
    // Shown without the lock: the box may wait for the user-interface thread.
    if (error)
        plat::ShowModuleError(error);
    return nullptr;
}

void ReleaseTivolkPtr() {
    const wchar_t* error = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        iTivolkProxy* instance = g_instance.load();
        // An instance given by SetTivolkPtr has g_loaded false, so it is neither deleted nor
        // forgotten here.
        if (instance && g_loaded) {
            auto deleteInstance =
                plat::ModuleEntryAs<DeleteInstanceFn>(g_library, "DeleteInstance");
            if (!deleteInstance) {
                error = L"GetProcAddress failed!";
            } else {
                deleteInstance(instance);
                g_instance.store(nullptr);
                g_loaded = false;
            }
        }
        // Without DeleteInstance the instance lives on and stays published, so the library holding
        // its code must stay loaded too.
        if (!error && g_library) {
            plat::ReleaseModule(g_library);
            g_library = nullptr;
        }
    }
    if (error)
        plat::ShowModuleError(error);
}

void SetTivolkPtr(iTivolkProxy* instance) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Marks the instance as not the library's own, which keeps it away from DeleteInstance.
    g_loaded = false;
    g_instance.store(instance, std::memory_order_release);
}

std::wstring GetModuleDir() {
    iTivolkProxy* t = GetTivolkPtr();
    return t ? t->GetModuleDir() : std::wstring();
}

std::wstring GetModuleVersion() {
    iTivolkProxy* t = GetTivolkPtr();
    return t ? t->GetModuleVersion() : std::wstring();
}

std::string ToUtf8(const std::wstring& text) {
    iTivolkProxy* t = GetTivolkPtr();
    return t ? t->WideToUtf8(text.c_str()) : std::string();
}

std::wstring FromUtf8(const std::string& text) {
    iTivolkProxy* t = GetTivolkPtr();
    return t ? t->Utf8ToWide(text.c_str()) : std::wstring();
}

int PostBusMessage(unsigned int id, uintptr_t wparam) {
    iTivolkProxy* t = GetTivolkPtr();
    // 0 stands both for no instance and for whatever the service itself answers with 0.
    return t ? t->PostViaHost(id, wparam, 0) : 0;
}

int PostBusMessageDelayed(unsigned int id, unsigned int delayMs) {
    iTivolkProxy* t = GetTivolkPtr();
    return t ? t->PostDelayed(id, 0, 0, delayMs) : 0;
}

std::string GetDigestKey(const std::string& text) {
    iTivolkProxy* t = GetTivolkPtr();
    return t ? t->KeyDigest(text) : std::string();
}

std::wstring QueryLocalString(const char* keyPath) {
    std::wstring value;
    // The answer is written through the pointer to the local value, which works because the
    // request is synchronous.
    BusDispatch<MSG_LOCAL_READ_WSTR>(GetTivolkPtr(), keyPath, &value);
    return value;
}
