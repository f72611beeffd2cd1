// What a command reads of a client window (its frame, kind and size hints).
// Outside a command every read is fresh. While a command holds its reads,
// a window's facts are read once, together, in one round trip. A watched
// window's facts are also kept between commands and kept current from what
// the server itself announces of every change to them: the window's own
// geometry and properties, and the place of the frame its window manager
// put it in (a child of the root). The announcements that have arrived are
// taken in before a command reads, so that what is kept is what a fresh
// read would show, and the command needs no round trip at all.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/ClientTracker.h"
#include "platform/x11/Connection.h"
#include "platform/x11/EventPump.h"
#include "platform/x11/Events.h"
#include "platform/x11/Frames.h"
#include "platform/x11/Request.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorin::x11 {

class WindowFacts {
public:
    WindowFacts(Connection& conn, const Atoms& atoms, EventPump& pump, const ClientTracker& tracker)
        : m_conn(conn), m_atoms(atoms), m_pump(pump), m_tracker(tracker) {}

    // Holds nest; the last release forgets what only this command read.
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
    // The window's title: _NET_WM_NAME, else WM_NAME, else empty; absent
    // when the window is gone. A watched window's is kept until it changes.
    std::optional<std::string> title(xcb_window_t window);
    // The clients bottom to top (_NET_CLIENT_LIST_STACKING): read once while
    // held, so that a command asking for each application's windows reads
    // the list once, not once per application.
    std::vector<xcb_window_t> stacking();

    // The frames of the watched windows as they stood when an event
    // happened, while that event is being dispatched: what the events
    // before it announced, and the replies to what was asked before it
    // (`sequence`: the last of our requests the server had handled then).
    // A window whose frame was not known then is left out.
    using Frames = std::map<xcb_window_t, ClientFrame>;
    std::shared_ptr<const Frames> framesNow(std::uint32_t sequence);
    // While set, a frame read of a window in `frames` answers from it: the
    // handlers of a press read the frames the press found, though the
    // window manager may have moved them since. Null ends it, and so does
    // a request that may change windows.
    void readFramesFrom(std::shared_ptr<const Frames> frames) { m_framesThen = std::move(frames); }

    // A request that may change windows went out: nothing read is sure any
    // more. Where windows are kept, their places are asked again, after it.
    void forgetAll();
    // From the event pump, before the listeners that may read: any event
    // may tell of a change, so it ends what only a command read; what is
    // kept takes the change in, or asks again for what it changed.
    void onEvent(const Event& event);
    // Asks for a watched window's facts without waiting for them, so that
    // a command that reads them later finds them already here.
    void prefetch(xcb_window_t window);
    // Reads which windows are the root's children: once the root's
    // SubstructureNotify is selected, so that no change falls in between.
    void resync();

private:
    // What a command read of a window, all at once, answered again while held.
    struct Kept {
        std::optional<ClientFrame> frame;
        std::optional<WindowKind> kind;
        std::optional<bool> fixedSize;
    };
    // A window's geometry inside its parent, and where the parent's inside
    // lies on the root.
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0, border = 0;
        xcb_window_t parent = XCB_WINDOW_NONE;
        int parentX = 0, parentY = 0;
    };
    struct PlacementRequest {
        Request<xcb_get_geometry_reply> geometry;
        Request<xcb_translate_coordinates_reply> origin;
        Request<xcb_query_tree_reply> tree;
    };
    // The decorations the window manager publishes and the client's own margins.
    struct Margins {
        std::optional<Extents> decorations, shadow;
    };
    struct MarginsRequest {
        PropertyRequest decorations, shadow;
    };
    using HintsRequest = Request<xcb_get_property_reply>;
    struct TitleRequest {
        PropertyRequest netName, wmName;
    };
    // A watched window's facts: each known, asked for (the reply not read
    // yet), or neither.
    struct Known {
        std::optional<Placement> placement;
        std::optional<PlacementRequest> placementAsked;
        std::optional<Margins> margins;
        std::optional<MarginsRequest> marginsAsked;
        std::optional<WindowKind> kind;
        std::optional<KindRequest> kindAsked;
        std::optional<bool> fixedSize;
        std::optional<HintsRequest> hintsAsked;
        // Asked for only when read: most windows' titles are never read.
        std::optional<std::string> title;
    };

    // Everything at once, kept while held.
    const Kept& keep(xcb_window_t window);
    // A read of everything, fresh, for a window whose changes we do not hear of.
    Kept readFresh(xcb_window_t window);
    // What is known of a watched window, asking for what is not (one round
    // trip at most); the entry goes when the window turns out to be gone.
    Kept collect(xcb_window_t window);

    // Asks for every fact neither known nor asked for.
    void askMissing(xcb_window_t window, Known& known);
    void askPlacement(xcb_window_t window, Known& known);
    void askMargins(xcb_window_t window, Known& known);
    void askKind(xcb_window_t window, Known& known);
    void askHints(xcb_window_t window, Known& known);
    // Each false when the window is gone.
    bool takePlacement(Known& known);
    bool takeMargins(Known& known);
    bool takeKind(Known& known);
    bool takeHints(Known& known);
    // The frame from a known placement and margins; resets the placement
    // when it cannot be kept current from events (a parent that is not the
    // root's child, decorations measured from the parent).
    std::optional<ClientFrame> frameOf(Known& known);

    // Event handling, one kind each.
    void configured(const ConfigureEvent& event);
    void moved(const GravityEvent& event);
    void topLevelChanged(const TopLevelEvent& event);
    void propertyChanged(const PropertyEvent& event);

    Known* find(xcb_window_t window);
    // The kept placement of a window an event moved, or null when there is
    // none or its reply is still due (then asked again, after the event).
    Placement* placementToFollow(xcb_window_t window);

    Connection& m_conn;
    const Atoms& m_atoms;
    EventPump& m_pump;
    const ClientTracker& m_tracker;
    int m_depth = 0;
    std::map<xcb_window_t, Kept> m_kept;
    std::map<xcb_window_t, Known> m_known;
    std::set<xcb_window_t> m_topLevels;
    std::shared_ptr<const Frames> m_framesThen;
    std::optional<std::vector<xcb_window_t>> m_stacking;
};

} // namespace halvorin::x11
