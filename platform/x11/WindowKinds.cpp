// What kind of window a client is, from its EWMH type and state.
#include "platform/x11/WindowKinds.h"

#include "platform/WindowServer.h"

#include <algorithm>

namespace halvorin::x11 {

namespace {
// Answers questions about one client from the type and state atoms already held in the struct,
// without asking the X server. subrole, layer and isNormal first let effectiveType pick the one
// type that counts, so they agree on it; state questions go through hasState.
constexpr std::uint32_t kIconicState = 3; // ICCCM 4.1.3.1
}

// XCB_ATOM_NONE never matches, even when the client's own list holds a 0.
bool WindowKind::hasState(xcb_atom_t state) const {
    return state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) != states.end();
}

bool WindowKind::hasType(xcb_atom_t type) const {
    return type != XCB_ATOM_NONE && std::find(types.begin(), types.end(), type) != types.end();
}

bool WindowKind::minimized(const Atoms& atoms, bool hiddenAnnounced) const {
    // With wmState 3 and no hidden state, this is true only if hiddenAnnounced is false. An absent
    // wmState never equals 3.
    return hasState(atoms._NET_WM_STATE_HIDDEN) || (!hiddenAnnounced && wmState == kIconicState);
}

std::optional<xcb_atom_t> WindowKind::effectiveType(const Atoms& a) const {
    const xcb_atom_t known[] = {
        a._NET_WM_WINDOW_TYPE_NORMAL,     a._NET_WM_WINDOW_TYPE_DIALOG,  a._NET_WM_WINDOW_TYPE_DOCK,
        a._NET_WM_WINDOW_TYPE_DESKTOP,    a._NET_WM_WINDOW_TYPE_UTILITY, a._NET_WM_WINDOW_TYPE_TOOLBAR,
        a._NET_WM_WINDOW_TYPE_MENU,       a._NET_WM_WINDOW_TYPE_SPLASH,  a._NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
        a._NET_WM_WINDOW_TYPE_POPUP_MENU, a._NET_WM_WINDOW_TYPE_TOOLTIP, a._NET_WM_WINDOW_TYPE_NOTIFICATION};
    // The client's order decides, not that of known: {unknown, UTILITY, NORMAL} gives UTILITY.
    for (std::uint32_t type : types)
        if (std::find(std::begin(known), std::end(known), type) != std::end(known)) return type;
    return std::nullopt;
}

std::string WindowKind::subrole(const Atoms& a) const {
    auto type = effectiveType(a);
    // EWMH: a window without a known type is normal, or a dialog when it is
    // transient for another.
    if (!type || *type == a._NET_WM_WINDOW_TYPE_NORMAL) return transient ? "AXDialog" : "AXStandardWindow";
    if (*type == a._NET_WM_WINDOW_TYPE_DIALOG) return "AXDialog";
    if (*type == a._NET_WM_WINDOW_TYPE_UTILITY || *type == a._NET_WM_WINDOW_TYPE_TOOLBAR ||
        *type == a._NET_WM_WINDOW_TYPE_MENU || *type == a._NET_WM_WINDOW_TYPE_SPLASH)
        return "AXFloatingWindow";
    // Dropdown and popup menus, tooltips and notifications end here too.
    return "AXUnknown";
}

std::int64_t WindowKind::layer(const Atoms& a) const {
    // Tested before the state, so a dock that is also keep-above stays on the dock layer.
    if (effectiveType(a) == a._NET_WM_WINDOW_TYPE_DOCK) return platform::layer::kDock;
    if (hasState(a._NET_WM_STATE_ABOVE)) return platform::layer::kFloating;
    return platform::layer::kNormal;
}

bool WindowKind::isNormal(const Atoms& a) const {
    auto type = effectiveType(a);
    // transient plays no part: an untyped transient window still counts as normal.
    return (!type || *type == a._NET_WM_WINDOW_TYPE_NORMAL || *type == a._NET_WM_WINDOW_TYPE_DIALOG) &&
           !hasState(a._NET_WM_STATE_SKIP_TASKBAR);
}

} // namespace halvorin::x11
