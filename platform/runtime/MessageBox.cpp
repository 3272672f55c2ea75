#include "platform/runtime/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace plat {

namespace {
std::atomic<iMessageBoxHandler*> g_handler{nullptr};
}

iMessageBoxHandler* SetMessageBoxHandler(iMessageBoxHandler* handler) {
    return g_handler.exchange(handler);
}

int DefaultAnswer(unsigned type) {
    switch (type & 0xF) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
    }
}

int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned type) {
    if (iMessageBoxHandler* h = g_handler.load()) {
        return h->Show(text, caption, type);
    }
    std::fprintf(stderr, "[%ls] %ls\n", caption.c_str(), text.c_str());
    return DefaultAnswer(type);
}

}  // namespace plat
