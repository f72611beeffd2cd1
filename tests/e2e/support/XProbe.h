// The tests' own connection to their X server: reads the real state
// (frames, stacking, focus) independently of the backend under test, waits
// for it to change by the events it selects, and plays other clients.
#pragma once

#include "core/Rect.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::e2e {

class XProbe {
public:
    // Connects to `display` (":N"); throws std::runtime_error when it cannot.
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    xcb_connection_t* connection() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const std::string& name);

    // --- What the server says now.
    std::vector<xcb_window_t> clientList();
    // Front to back (_NET_CLIENT_LIST_STACKING reversed).
    std::vector<xcb_window_t> stackingFrontToBack();
    std::optional<xcb_window_t> activeWindow();
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const std::string& property);
    // A CARDINAL property's values.
    std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, const std::string& property) {
        return values(window, atom(property), XCB_ATOM_CARDINAL);
    }
    std::optional<std::uint32_t> wmState(xcb_window_t window);
    // Whether _NET_WM_STATE lists `state` ("_NET_WM_STATE_FULLSCREEN", …).
    bool hasState(xcb_window_t window, const std::string& state);
    bool viewable(xcb_window_t window);
    bool exists(xcb_window_t window);
    // The window manager's check window is valid (EWMH _NET_SUPPORTING_WM_CHECK).
    bool windowManagerRunning();
    // Whether the window manager lists `atom` in _NET_SUPPORTED.
    bool supported(const std::string& atom);
    // Whether the window manager answers requests yet: it sets frame extents
    // on a window of ours when asked (EWMH _NET_REQUEST_FRAME_EXTENTS).
    // Window managers name their check window before their event loop runs.
    bool windowManagerAnswers(std::chrono::milliseconds timeout);
    // The client window of a process that the window manager manages
    // (listed, WM_STATE Normal, viewable), if any.
    std::optional<xcb_window_t> managedWindowOf(std::uint32_t pid);
    // What the server shows of the top-level windows and the clients, for
    // a failure message.
    std::string describe();
    // The outer frame (client + border + _NET_FRAME_EXTENTS) in root pixels.
    std::optional<Rect> outerFrame(xcb_window_t window);
    // What the user sees of the window: the outer frame less the invisible
    // margins a client-side-decorated window draws (_GTK_FRAME_EXTENTS).
    std::optional<Rect> visibleFrame(xcb_window_t window);
    // The top-level window that holds the client, measured itself: the
    // window manager's frame where it reparents the client, which tells the
    // decoration of one that publishes no frame extents (i3).
    std::optional<Rect> holderFrame(xcb_window_t window);
    // What the border and the frame extents add to the client's size.
    Size decorations(xcb_window_t window);
    // The mapped override-redirect top-level windows (menus, previews,
    // panels) bottom to top, with their geometry and _NET_WM_PID (0 for none).
    struct Overlay {
        xcb_window_t window = XCB_WINDOW_NONE;
        Rect frame;
        std::uint32_t pid = 0;
    };
    std::vector<Overlay> overlays();

    // --- Waiting. Runs Qt's event loop (the program's timers and posts go
    // on) and re-checks `condition` whenever an X event reaches this
    // connection. True when it held before `timeout`.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    // Selects structure and property changes on a window, so that waitFor
    // wakes for its moves, resizes, state changes and destruction.
    void watch(xcb_window_t window);
    // A round trip.
    void sync();

    // --- Acting as another client.
    // Asks the window manager to activate a window (EWMH, source 2, with a
    // real timestamp).
    void activate(xcb_window_t window);
    // Asks the window manager to close a window, as its close button does
    // (EWMH _NET_CLOSE_WINDOW, source 2).
    void close(xcb_window_t window);
    // Asks the window manager to give a window the outer frame `outer`
    // (root pixels): EWMH _NET_MOVERESIZE_WINDOW, source 2, north-west
    // gravity, the client's size being the frame's less its extents.
    void moveResize(xcb_window_t window, const Rect& outer);
    // Asks the window manager to iconify a window (ICCCM WM_CHANGE_STATE).
    void iconify(xcb_window_t window);
    // Maps a dock (_NET_WM_WINDOW_TYPE_DOCK, sticky) at `frame` in root
    // pixels reserving `strutPartial` (the 12 values of _NET_WM_STRUT_PARTIAL),
    // owned by `pid` (_NET_WM_PID, 0 for none).
    xcb_window_t createDock(const Rect& frame, const std::vector<std::uint32_t>& strutPartial, std::uint32_t pid);
    // Maps a normal top-level window at `frame` (root pixels), owned by
    // `pid`, whose size hints (ICCCM WM_NORMAL_HINTS) give a minimum size
    // and, unless they are zero, a maximum size, resize increments and a
    // window gravity (10: Static).
    xcb_window_t createWindow(const Rect& frame, std::uint32_t pid, Size minimum, Size maximum = {},
                              Size increments = {}, std::uint32_t gravity = 0);
    // Maps a desktop window (_NET_WM_WINDOW_TYPE_DESKTOP, sticky), as a file
    // manager draws the desktop's icons in, at `frame` in root pixels.
    xcb_window_t createDesktopWindow(const Rect& frame, std::uint32_t pid);
    // Maps an override-redirect window (as menus and tooltips are) at
    // `frame` in root pixels.
    xcb_window_t createOverlay(const Rect& frame);
    // Asks the window manager for `count` virtual desktops (EWMH
    // _NET_NUMBER_OF_DESKTOPS), and to put a window on desktop `desktop`
    // (EWMH _NET_WM_DESKTOP, source 2).
    void setDesktopCount(std::uint32_t count);
    void moveToDesktop(xcb_window_t window, std::uint32_t desktop);
    // Asks the window manager to show desktop `desktop` (EWMH _NET_CURRENT_DESKTOP).
    void switchToDesktop(std::uint32_t desktop);
    // Asks the window manager to add a _NET_WM_STATE ("_NET_WM_STATE_ABOVE", …),
    // or two in one message (xfwm4 maximises only when asked for both at once).
    void addState(xcb_window_t window, const std::string& state, const std::string& second = {});
    void destroy(xcb_window_t window);

private:
    std::optional<std::vector<std::uint32_t>> values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    xcb_timestamp_t serverTime();
    void discardEvents();

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_own = XCB_WINDOW_NONE; // for timestamps
    std::map<std::string, xcb_atom_t> m_atoms;
};

} // namespace halvorin::e2e
