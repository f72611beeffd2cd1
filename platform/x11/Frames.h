// Reading a client's visible frame (the client plus the window manager's
// decorations, less the invisible margins a client-side-decorated window
// draws around itself) and its type and state, each in one round trip.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/MonitorLayout.h"
#include "platform/x11/Properties.h"
#include "platform/x11/WindowKinds.h"

#include <optional>

namespace halvorin::x11 {

// Margins around or inside a client, in pixels: the window manager's
// decorations (EWMH _NET_FRAME_EXTENTS) or the invisible shadow a
// client-side-decorated window draws inside its own area (_GTK_FRAME_EXTENTS).
struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const Extents&, const Extents&) = default;
};

struct ClientFrame {
    RootRect client; // the client's inside, in root coordinates
    int border = 0;  // the client's own border width
    Extents extents; // the window manager's decorations
    // The client's invisible margins. GTK sets them to zero while the
    // window is maximised and restores them afterwards.
    Extents shadow;
    // Whether the client publishes such margins at all (even zero ones).
    bool hasShadow = false;

    // What the user sees as the window: client, border and decorations,
    // without the client's invisible margins.
    RootRect outer() const;
    // What to ask of the window manager so that outer() becomes `visible`:
    // the position of the frame's top-left corner (the reference point of
    // north-west gravity, ICCCM 4.1.2.3) and the client's size, the size
    // clamped to what X allows.
    RootRect request(const RootRect& visible) const;
};

// Margins as a window's property holds them (four CARDINALs: left, right,
// top, bottom); absent when the property is missing or malformed.
std::optional<Extents> extentsOf(const xcb_get_property_reply_t* reply);

// A frame from what it is made of: the client's inside in root coordinates,
// its border, the decorations the window manager publishes and the margins
// the client publishes (each absent when not published).
ClientFrame composeFrame(const RootRect& client, int border, const std::optional<Extents>& decorations,
                         const std::optional<Extents>& margins);

// Where no decorations are published (a window manager without EWMH frame
// extents), they are what the parent window adds around the client: one
// more round trip.
std::optional<Extents> measureParent(const Connection& conn, xcb_window_t parent, const ClientFrame& frame);

// The requests go out on construction; read() collects the replies.
class FrameRequest {
public:
    FrameRequest(const Connection& conn, const Atoms& atoms, xcb_window_t window);
    // Absent when the window is gone.
    std::optional<ClientFrame> read();

private:
    const Connection& m_conn;
    Request<xcb_get_geometry_reply> m_geometry;
    Request<xcb_translate_coordinates_reply> m_origin;
    Request<xcb_query_tree_reply> m_tree;
    PropertyRequest m_extents;
    PropertyRequest m_shadow;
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
