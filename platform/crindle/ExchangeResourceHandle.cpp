/*
 * Keeps a per-thread stack of live handles linked through previous_: construction pushes,
 * destruction pops, so handles must end in reverse order on the thread that made them.
 */
#include "platform/crindle/ExchangeResourceHandle.h"

#include <utility>

namespace {
thread_local const ExchangeResourceHandle* t_current = nullptr;
}

ExchangeResourceHandle::ExchangeResourceHandle(std::wstring moduleFileName)
    : name_(std::move(moduleFileName)), previous_(t_current) {
    t_current = this;
}

ExchangeResourceHandle::~ExchangeResourceHandle() {
    t_current = previous_;
}

std::wstring ExchangeResourceHandle::Current() {
    return t_current ? t_current->ModuleFileName() : std::wstring();
}
