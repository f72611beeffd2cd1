// The layout fill: one picker per remaining slot, each asked for after the
// previous pick.
#include "manipulation/LayoutFill.h"

#include "engine/WindowManager.h"
#include "picker/SnapPicker.h"
#include "platform/Platform.h"

#include <memory>

namespace halvorin::LayoutFill {

namespace {
// What a run carries from one step to the next.
struct Run {
    std::vector<Rect> remaining; // in slot order
    std::vector<AXWindowRef> placed;
    std::size_t count = 0; // all slots, the filled one included
};

void step(const std::shared_ptr<Run>& run) {
    if (run->remaining.empty()) return;
    const Rect area = run->remaining.front();
    run->remaining.erase(run->remaining.begin());
    const std::size_t k = run->count - run->remaining.size();
    SnapPicker::shared().showArea(area, title(k, run->count), run->placed, [run, area](const AXWindowRef& window) {
        run->placed.push_back(window);
        WindowManager::shared().move({{window, area}}, true, SnapshotAnimator::Style::normal);
        platform::mainQueue().after(kNextSlotDelay, [run] {
            // A picker opened meanwhile by someone else replaced this run:
            // it is not taken away from under the user.
            if (SnapPicker::shared().panel()) return;
            step(run);
        });
    });
}
} // namespace

std::string title(std::size_t k, std::size_t n) {
    return "Choose a window for this spot (" + std::to_string(k) + " of " + std::to_string(n) + ")";
}

void run(std::vector<Rect> rects, std::size_t filledSlot, const AXWindowRef& placed) {
    auto state = std::make_shared<Run>();
    state->count = rects.size();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (i != filledSlot) state->remaining.push_back(rects[i]);
    if (placed) state->placed.push_back(placed);
    step(state);
}

} // namespace halvorin::LayoutFill
