/*
 * Passes each box to the installed handler, or reports its text and picks an answer from the
 * button flags. Handler and sink are separate atomics, so each can be swapped alone.
 */
#include "platform/runtime/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace plat {

namespace {
std::atomic<iMessageBoxHandler*> g_handler{nullptr};
std::atomic<BoxTextSink> g_sink{nullptr};
}  // namespace

iMessageBoxHandler* SetMessageBoxHandler(iMessageBoxHandler* handler) {
    return g_handler.exchange(handler);
}

BoxTextSink SetBoxTextSink(BoxTextSink sink) {
    return g_sink.exchange(sink);
}

int DefaultAnswer(unsigned type) {
    // The low four bits hold the buttons: MB_YESNO | MB_ICONWARNING is 0x34, masked to 4, so IDNO.
    switch (type & 0xF) {
        case MB_YESNO:
            return IDNO;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned type) {
    if (iMessageBoxHandler* h = g_handler.load()) {
        return h->Show(text, caption, type);
    }
    std::fprintf(stderr, "[%ls] %ls\n", caption.c_str(), text.c_str());
    if (BoxTextSink sink = g_sink.load())
        sink(caption.c_str(), text.c_str());
    return DefaultAnswer(type);
}

}  // namespace plat
