// The overlay views' factory: the plain default and the installed one.
#include "manipulation/OverlayViews.h"

namespace halvorin {

namespace {
// Holds null until install() stores a factory. Being a function-local static, the pointer is built
// on first use, so install() may run even during another file's static initialisation.
std::shared_ptr<OverlayViews>& installed() {
    static std::shared_ptr<OverlayViews> views;
    return views;
}
} // namespace

// The type of `look` picks the PlainOverlayView constructor, so only `zone` is set and the view's
// other pointers stay null.
std::shared_ptr<platform::View> OverlayViews::makeZoneView(std::shared_ptr<const ZoneLook> look) {
    return std::make_shared<PlainOverlayView>(std::move(look));
}

std::shared_ptr<platform::View> OverlayViews::makeGhostView(std::shared_ptr<const GhostLook> look) {
    return std::make_shared<PlainOverlayView>(std::move(look));
}

// Both callbacks are only stored in the view; nothing in PlainOverlayView calls them.
std::shared_ptr<platform::View> OverlayViews::makeSwitchPillView(std::shared_ptr<const SwitchPillLook> look,
                                                                 std::function<void()> press,
                                                                 std::function<void()> drag) {
    return std::make_shared<PlainOverlayView>(std::move(look), std::move(press), std::move(drag));
}

std::shared_ptr<platform::View> OverlayViews::makeLayoutBarView(std::shared_ptr<const LayoutBarModel> model) {
    return std::make_shared<PlainOverlayView>(std::move(model));
}

std::shared_ptr<platform::View> OverlayViews::makeDividerHandleView(std::shared_ptr<HandleView> handle) {
    return std::make_shared<PlainOverlayView>(std::move(handle));
}

// A reference to an installed factory is good only while something still owns it, and install()
// drops this owner, so ask again rather than keep it.
OverlayViews& OverlayViews::current() {
    static OverlayViews plain;
    auto& views = installed();
    return views ? *views : plain;
}

void OverlayViews::install(std::shared_ptr<OverlayViews> views) { installed() = std::move(views); }

} // namespace halvorin
