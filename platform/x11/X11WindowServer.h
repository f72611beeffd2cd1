// The on-screen window list: the window manager's clients front to back
// (_NET_CLIENT_LIST_STACKING reversed) that are viewable on the current
// desktop, with docks, keep-above and override-redirect windows at their
// own layers.
#pragma once

#include "platform/WindowServer.h"
#include "platform/x11/Context.h"

namespace halvorin::x11 {

class X11WindowServer final : public platform::WindowServer {
public:
    explicit X11WindowServer(Context& context) : m_ctx(context) {}

    // Override-redirect windows (menus, tooltips, our own overlays) come
    // first, at the overlay layer, top-most first; then the clients. Bounds
    // are outer frames in Accessibility coordinates; the desktop window is
    // left out. All requests go out before the first reply is read.
    std::optional<std::vector<platform::WindowInfo>> onScreenWindows() override;

private:
    Context& m_ctx;
};

} // namespace halvorin::x11
