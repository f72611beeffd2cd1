// The X side of window pictures, on a connection of its own that one worker
// thread uses alone: which windows can be captured, a window's picture from
// its Composite pixmap, a backdrop composed from the wallpaper and the
// windows' pixmaps, and our own redirection where no compositing manager
// keeps the windows' contents off screen.
#pragma once

#include "platform/WindowCapture.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/MonitorLayout.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace halvorin::x11 {

class CaptureSession {
public:
    // Probes Composite (0.2 or later) and MIT-SHM on `conn`. Called on the
    // thread that will use the session from then on.
    explicit CaptureSession(std::unique_ptr<Connection> conn);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Whether windows can be captured here at all.
    static bool compositeAvailable(const Connection& conn);
    bool available() const { return m_composite; }
    int fd() const { return m_conn->fd(); }

    // Viewable clients of the current desktop, front to back, their frames
    // in Accessibility coordinates measured from `primary`.
    std::optional<std::vector<platform::ShareableWindow>> shareableWindows(const RootRect& primary);
    // One client as the user sees it (its window manager frame, without the
    // client's invisible shadow margins), scaled down to `maxPixelWidth`
    // when wider (0: own size).
    platform::CapturedImageRef window(std::uint32_t client, int maxPixelWidth);
    // `area` (root pixels) as the wallpaper and every viewable top-level
    // other than the frames of `excluding` and our own windows show it,
    // composed bottom to top.
    platform::CapturedImageRef area(const RootRect& area, const std::set<std::uint32_t>& excluding);

    // From now on keeps the top-levels' contents off screen ourselves while
    // no compositing manager does it, so that covered windows can be read.
    void holdRedirection();
    bool holdingRedirection() const { return m_hold; }
    // Brings our redirection up to date: new frames redirected, full-screen
    // and compositor-bypassing ones given back, all given back once a
    // compositing manager runs. Cheap when nothing changed: the clients are
    // read again only after a frame was mapped, moved, resized or
    // reparented (a window going full-screen is resized), or once what was
    // read is kMaxAge old (properties of clients we do not watch).
    void reconcile();
    static constexpr auto kMaxAge = std::chrono::seconds(1);
    // Handles whatever events have arrived (new frames being mapped).
    void drainEvents();
    // How many frames we hold redirected now.
    std::size_t redirectedCount() const { return m_redirected.size(); }

private:
    struct Pixels;
    // The clients of the window manager and the root child (frame) holding each.
    // Takes in the events that have arrived: new frames redirected, gone
    // ones forgotten, changes noted. Whether a frame was mapped.
    bool takeEvents();
    std::map<xcb_window_t, xcb_window_t> framesOfClients(const std::vector<xcb_window_t>& clients);
    bool compositingManagerRuns();
    // The root's children holding one of `excluding` or one of our windows.
    std::set<xcb_window_t> framesLeftOut(const std::set<std::uint32_t>& excluding);
    // Reads `rect` of `drawable` (a window's named pixmap or a wallpaper
    // pixmap) of the given depth as premultiplied ARGB.
    std::optional<Pixels> read(xcb_drawable_t drawable, int depth, const RootRect& rect);
    bool ensureShm(std::size_t bytes);
    void releaseShm();
    bool fitsTheServer(xcb_window_t frame) const;
    void redirect(xcb_window_t frame);
    void unredirect(xcb_window_t frame);

    std::unique_ptr<Connection> m_conn;
    Atoms m_atoms;
    xcb_atom_t m_bypassCompositor = XCB_ATOM_NONE;
    xcb_atom_t m_rootPixmap = XCB_ATOM_NONE;
    xcb_atom_t m_cmSelection = XCB_ATOM_NONE;
    bool m_composite = false;
    bool m_shm = false;
    bool m_hold = false;
    std::set<xcb_window_t> m_redirected;
    // Whether the frames changed since the clients were last read, and when.
    bool m_framesChanged = true;
    std::chrono::steady_clock::time_point m_reconciledAt;

    // The shared-memory segment reused by every read, grown as needed.
    std::uint32_t m_shmSeg = 0;
    int m_shmId = -1;
    void* m_shmAddr = nullptr;
    std::size_t m_shmSize = 0;
};

} // namespace halvorin::x11
