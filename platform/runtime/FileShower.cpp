/*
 * Forwards each request to the handler in an atomic pointer, loaded once so that test and call
 * agree.
 */
#include "platform/runtime/FileShower.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<iFileShower*> g_shower{nullptr};
}

iFileShower* SetFileShower(iFileShower* shower) {
    return g_shower.exchange(shower);
}

bool ShowFileInFolder(const std::wstring& path) {
    iFileShower* shower = g_shower.load();
    return shower && shower->ShowFile(path);
}

}  // namespace plat
