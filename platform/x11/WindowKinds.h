// What kind of window a client is, from its EWMH type and state: the
// Accessibility subrole and the window-list layer it gets.
#pragma once

#include "platform/x11/Atoms.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::x11 {

struct WindowKind {
    std::vector<std::uint32_t> types;     // _NET_WM_WINDOW_TYPE, most preferred first
    std::vector<std::uint32_t> states;    // _NET_WM_STATE
    bool transient = false;               // WM_TRANSIENT_FOR is set
    std::optional<std::uint32_t> wmState; // ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic

    bool hasState(xcb_atom_t state) const;
    bool hasType(xcb_atom_t type) const;
    // Minimised: _NET_WM_STATE_HIDDEN where the window manager announces
    // it (EWMH _NET_SUPPORTED), else also ICCCM IconicState. Window managers
    // that announce it may still mark windows of other desktops Iconic
    // (openbox does), and those are not minimised.
    bool minimized(const Atoms& atoms, bool hiddenAnnounced) const;
    bool fullScreen(const Atoms& atoms) const { return hasState(atoms._NET_WM_STATE_FULLSCREEN); }
    // The first type of the list that we know (EWMH: the list is in order of
    // preference); absent with none known.
    std::optional<xcb_atom_t> effectiveType(const Atoms& atoms) const;
    // "AXStandardWindow" for a normal top-level window (typed normal, or
    // untyped, without WM_TRANSIENT_FOR), "AXDialog" for dialogs and
    // transients, "AXFloatingWindow" for utility windows, toolbars, menus and
    // splash screens, "AXUnknown" for the rest (docks, the desktop, …).
    std::string subrole(const Atoms& atoms) const;
    // The window-list layer: docks 20, keep-above windows 3, others 0.
    std::int64_t layer(const Atoms& atoms) const;
    // A normal application window: counts for the application's activation policy.
    bool isNormal(const Atoms& atoms) const;
};

} // namespace halvorin::x11
