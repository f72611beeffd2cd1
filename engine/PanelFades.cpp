// Panel fades.
#include "engine/PanelFades.h"

namespace halvorin::PanelFades {

using platform::LayerAnimation;
using platform::TimingFunction;

// Fades a panel by animating its content layer over an alpha that already holds the end value, 1
// for fadeIn and 0 for fadeOut. Without a layer, fadeIn just shows the panel and fadeOut goes
// straight to its completion.
void fadeIn(platform::Panel& panel, double slideFromBelow, double duration) {
    if (!panel.contentView()) {
        panel.orderFrontRegardless();
        return;
    }
    platform::LayerAnimations* layer = panel.contentLayer();
    panel.setAlpha(1);
    panel.setContentAlpha(1);
    panel.orderFrontRegardless();
    if (!layer) return;
    layer->add("fade", LayerAnimation{platform::keypath::kOpacity, 0, 1, duration, TimingFunction::easeOut});
    // A slide of 12 animates the offset from -12 to 0, so the content ends at its resting place.
    if (slideFromBelow != 0)
        layer->add("slide", LayerAnimation{platform::keypath::kTranslationY, -slideFromBelow, 0, duration,
                                           TimingFunction::easeOut});
}

void fadeOut(platform::Panel& panel, double duration, std::function<void()> completion) {
    platform::LayerAnimations* layer = panel.contentView() ? panel.contentLayer() : nullptr;
    if (!layer) {
        // With nothing to animate, the completion runs inside this call, before fadeOut returns.
        if (completion) completion();
        return;
    }
    // Start from what is drawn now, so a fade-out that interrupts a fade-in
    // does not jump to full opacity first.
    double start = layer->presentationValue(platform::keypath::kOpacity).value_or(panel.contentAlpha());
    // Must follow the reading of start, whose fallback is this same alpha and would otherwise be
    // 0.
    panel.setContentAlpha(0);
    layer->add("fade", LayerAnimation{platform::keypath::kOpacity, start, 0, duration, TimingFunction::linear},
               std::move(completion));
}

} // namespace halvorin::PanelFades
