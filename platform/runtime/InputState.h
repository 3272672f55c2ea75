#pragma once
// Queries of the mouse buttons and the keyboard modifiers (by their virtual-key codes,
// VirtualKeys.h) go through one replaceable handler: the program installs one that asks the
// desktop (platform/ui/QtInputState.h), tests install a stand-in. Without a handler no key or
// button is down.
#include <set>

#include "platform/runtime/PlatformRt.h"
#include "platform/runtime/VirtualKeys.h"

namespace plat {

class VARNEL_INTERFACE iInputState {
public:
    // Whether the key or mouse button is down at the time of the call.
    virtual bool IsKeyDown(int virtualKey) = 0;

protected:
    ~iInputState() = default;
};

// Installs the handler (null: back to the default); returns the previous one.
PLATFORM_RT_API iInputState* SetInputStateHandler(iInputState* handler);
PLATFORM_RT_API bool IsKeyDown(int virtualKey);

// Holds the keys that a test presses; installs itself while it lives. Set and read on the
// thread that draws (the user-interface thread).
class InputStateStub final : public iInputState {
public:
    InputStateStub() { previous_ = SetInputStateHandler(this); }
    ~InputStateStub() { SetInputStateHandler(previous_); }
    InputStateStub(const InputStateStub&) = delete;
    InputStateStub& operator=(const InputStateStub&) = delete;

    bool IsKeyDown(int virtualKey) override { return down_.count(virtualKey) != 0; }
    void Press(int virtualKey) { down_.insert(virtualKey); }
    void Release(int virtualKey) { down_.erase(virtualKey); }

private:
    std::set<int> down_;
    iInputState* previous_ = nullptr;
};

}  // namespace plat
