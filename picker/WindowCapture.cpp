// The capture permission and warm-up over the desktop's capture service.
#include "picker/WindowCapture.h"

#include "engine/SharedInstance.h"
#include "platform/Platform.h"

namespace halvorin {

namespace {
// Main thread only; made afresh with the other shared instances, so that a
// warm-up whose answer went down with an old desktop blocks no later one.
struct WarmUpState {
    bool running = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
} // namespace

bool CapturePermission::preflight() { return platform::windowCapture().available(); }

void CapturePermission::request() { CaptureWarmUp::run(); }

void CaptureWarmUp::run() {
    auto& state = SharedInstance<WarmUpState>::get();
    if (!platform::windowCapture().available() || state.running) return;
    state.running = true;
    std::weak_ptr<bool> alive = state.alive;
    platform::windowCapture().prepare([alive] {
        if (alive.lock()) SharedInstance<WarmUpState>::get().running = false;
    });
}

bool CaptureWarmUp::running() {
    auto* state = SharedInstance<WarmUpState>::existing();
    return state && state->running;
}

} // namespace halvorin
