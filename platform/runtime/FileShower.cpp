#include "platform/runtime/FileShower.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<iFileShower*> g_shower{nullptr};
}

iFileShower* SetFileShower(iFileShower* shower) {
    return g_shower.exchange(shower);
}

void ShowFileInFolder(const std::wstring& path) {
    if (iFileShower* shower = g_shower.load())
        shower->ShowFile(path);
}

}  // namespace plat
