/*
 * Answers key queries from one atomic handler pointer; a single load keeps the null test and call
 * consistent.
 */
#include "platform/runtime/InputState.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<iInputState*> g_handler{nullptr};
}

iInputState* SetInputStateHandler(iInputState* handler) {
    return g_handler.exchange(handler);
}

bool IsKeyDown(int virtualKey) {
    iInputState* h = g_handler.load();
    return h && h->IsKeyDown(virtualKey);
}

}  // namespace plat
