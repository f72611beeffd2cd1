// Reading a client's outer frame (the client plus the window manager's
// decorations, _NET_FRAME_EXTENTS) and its type and state, each in one
// round trip.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/MonitorLayout.h"
#include "platform/x11/Properties.h"
#include "platform/x11/WindowKinds.h"

#include <optional>

namespace halvorin::x11 {

// The decorations around a client, in pixels (EWMH _NET_FRAME_EXTENTS).
struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const Extents&, const Extents&) = default;
};

struct ClientFrame {
    RootRect client; // the client's inside, in root coordinates
    int border = 0;  // the client's own border width
    Extents extents;

    // What the user sees as the window: client, border and decorations.
    RootRect outer() const {
        return {client.x - border - extents.left, client.y - border - extents.top,
                client.width + 2 * border + extents.left + extents.right,
                client.height + 2 * border + extents.top + extents.bottom};
    }
};

// The requests go out on construction; read() collects the replies.
class FrameRequest {
public:
    FrameRequest(const Connection& conn, const Atoms& atoms, xcb_window_t window);
    // Absent when the window is gone.
    std::optional<ClientFrame> read();

private:
    Request<xcb_get_geometry_reply> m_geometry;
    Request<xcb_translate_coordinates_reply> m_origin;
    PropertyRequest m_extents;
};

class KindRequest {
public:
    KindRequest(const Connection& conn, const Atoms& atoms, xcb_window_t window);
    // Absent when the window is gone.
    std::optional<WindowKind> read();

private:
    PropertyRequest m_types;
    PropertyRequest m_states;
    PropertyRequest m_transient;
    PropertyRequest m_wmState;
    xcb_atom_t m_wmStateAtom;
};

inline std::optional<ClientFrame> readFrame(const Connection& conn, const Atoms& atoms, xcb_window_t window) {
    return FrameRequest(conn, atoms, window).read();
}
inline std::optional<WindowKind> readKind(const Connection& conn, const Atoms& atoms, xcb_window_t window) {
    return KindRequest(conn, atoms, window).read();
}

} // namespace halvorin::x11
