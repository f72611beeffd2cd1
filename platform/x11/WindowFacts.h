// What a command reads of a client window (its frame, kind and size
// hints): fresh at every read, or, while the reads are held, read once in
// one round trip and answered again until anything changes.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/Frames.h"

#include <map>
#include <optional>

namespace halvorin::x11 {

class WindowFacts {
public:
    WindowFacts(const Connection& conn, const Atoms& atoms) : m_conn(conn), m_atoms(atoms) {}

    // Holds nest; the last release forgets everything kept.
    void hold() { ++m_depth; }
    void release();

    // Each absent when the window is gone.
    std::optional<ClientFrame> frame(xcb_window_t window);
    std::optional<WindowKind> kind(xcb_window_t window);
    // Whether the window's size hints fix its size (ICCCM 4.1.2.3: equal
    // minimum and maximum sizes).
    std::optional<bool> fixedSize(xcb_window_t window);
    // Frame and kind asked together: one round trip either way.
    struct FrameAndKind {
        std::optional<ClientFrame> frame;
        std::optional<WindowKind> kind;
    };
    FrameAndKind frameAndKind(xcb_window_t window);

    // A request that may change windows went out: nothing kept is sure any more.
    void forgetAll() { m_kept.clear(); }
    // From the event pump, before the listeners that may read: any event
    // may tell of a change (a frame, a state, a window gone), so every
    // event ends what is kept.
    void onEvent(const Event&) { m_kept.clear(); }

private:
    struct Kept {
        std::optional<ClientFrame> frame;
        std::optional<WindowKind> kind;
        std::optional<bool> fixedSize;
    };
    // Everything at once, kept while held.
    const Kept& keep(xcb_window_t window);

    const Connection& m_conn;
    const Atoms& m_atoms;
    int m_depth = 0;
    std::map<xcb_window_t, Kept> m_kept;
};

} // namespace halvorin::x11
