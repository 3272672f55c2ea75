/*
 * Keeps one flag that an atexit hook sets, so that callers can ask whether exit has begun.
 */
#include "services/tivolk/Lifetime.h"

#include <atomic>
#include <cstdlib>

namespace tivolk {
namespace {

std::atomic<bool> g_exiting{false};

void NoteExit() {
    g_exiting.store(true);
}

}  // namespace

bool Exiting() {
    return g_exiting.load();
}

void WatchForExit() {
    std::atexit(NoteExit);
}

}  // namespace tivolk
