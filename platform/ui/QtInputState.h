#pragma once
// The input-state handler of a Qt program: Shift, Control and the mouse buttons as the
// desktop reports them (QGuiApplication). Built on the user-interface thread after the
// application object; installs itself while it lives.
#include "platform/runtime/InputState.h"

namespace plat {

class QtInputState final : public iInputState {
public:
    QtInputState();
    ~QtInputState();
    QtInputState(const QtInputState&) = delete;
    QtInputState& operator=(const QtInputState&) = delete;

    bool IsKeyDown(int virtualKey) override;

private:
    iInputState* previous_;
};

}  // namespace plat
