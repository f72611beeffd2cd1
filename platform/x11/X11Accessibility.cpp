// Accessibility over EWMH and ICCCM.
#include "platform/x11/X11Accessibility.h"

#include "platform/x11/Applications.h"
#include "platform/x11/ClientMessages.h"
#include "platform/x11/ClientTracker.h"
#include "platform/x11/FrameWriter.h"
#include "platform/x11/Frames.h"
#include "platform/x11/HelperWindow.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/ProcessIds.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/WmSupport.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <signal.h>

namespace halvorin::x11 {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using Kind = platform::AXElement::Kind;
namespace ax = platform::ax;

namespace {

constexpr std::string_view kRoleApplication = "AXApplication";
constexpr std::string_view kRoleSystemWide = "AXSystemWide";
constexpr std::string_view kFocusedApplication = "AXFocusedApplication";
constexpr std::uint32_t kIconicState = 3;                // ICCCM 4.1.4, WM_CHANGE_STATE
constexpr std::uint32_t kStateRemove = 0, kStateAdd = 1; // EWMH _NET_WM_STATE
constexpr std::uint32_t kStackAbove = 0;                 // X11 stack mode Above
// Root coordinates are 16-bit; anything beyond is not a frame.
constexpr double kCoordinateLimit = 30000;

bool usable(double v) { return std::isfinite(v) && std::abs(v) < kCoordinateLimit; }

// A window element's id is an XID: 32 bits, never 0.
std::optional<xcb_window_t> windowOf(const AXElement& e) {
    if (e.kind != Kind::window || e.id == 0 || e.id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<xcb_window_t>(e.id);
}

AXError give(AXValue& out, AXValue value) {
    out = std::move(value);
    return AXError::success;
}

} // namespace

X11Accessibility::X11Accessibility(Context& context) : m_ctx(context) {}

// ------------------------------------------------------------------ trust

bool X11Accessibility::isProcessTrusted(bool prompt) {
    const Atoms& a = m_ctx.atoms;
    struct Need {
        xcb_atom_t atom;
        const char* name;
    };
    // Moving works without _NET_MOVERESIZE_WINDOW and _NET_FRAME_EXTENTS
    // too (a plain ConfigureWindow, the frame measured from the parent).
    const Need needs[] = {{a._NET_CLIENT_LIST_STACKING, "_NET_CLIENT_LIST_STACKING"},
                          {a._NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW"}};
    const bool running = m_ctx.wm.running();
    std::string missing;
    for (const Need& need : needs) {
        if (running && m_ctx.wm.supports(need.atom)) continue;
        if (!missing.empty()) missing += ", ";
        missing += need.name;
    }
    if (missing.empty()) return true;
    if (prompt && onPrompt) {
        std::string why = running ? "The window manager (" + m_ctx.wm.name() + ") lacks " + missing + "."
                                  : std::string("No EWMH window manager is running.");
        onPrompt({"Halvorin cannot move windows",
                  "Halvorin needs an EWMH window manager that supports _NET_CLIENT_LIST_STACKING and "
                  "_NET_ACTIVE_WINDOW. " +
                      why,
                  false});
    }
    return false;
}

// ------------------------------------------------------------------ elements

AXElement X11Accessibility::systemWide() { return AXElement{Kind::systemWide, 0, 0, 0}; }

AXElement X11Accessibility::application(std::int32_t pid) { return AXElement{Kind::application, pid, 0, 0}; }

AXElement X11Accessibility::windowElement(xcb_window_t window) {
    return AXElement{Kind::window, m_ctx.pids.of(window).value_or(0), window, 0};
}

RootRect X11Accessibility::primary() { return m_ctx.monitors.primary(); }

bool X11Accessibility::hiddenAnnounced() { return m_ctx.wm.supports(m_ctx.atoms._NET_WM_STATE_HIDDEN); }

std::vector<xcb_window_t> X11Accessibility::stacking() {
    auto list = m_ctx.facts.stacking();
    return std::vector<xcb_window_t>(list.rbegin(), list.rend());
}

std::vector<xcb_window_t> X11Accessibility::clientsOf(std::int32_t pid) {
    auto windows = stacking();
    auto pids = m_ctx.pids.of(windows);
    std::vector<xcb_window_t> out;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (pids[i] == pid) out.push_back(windows[i]);
    return out;
}

std::optional<xcb_window_t> X11Accessibility::activeWindow() { return m_ctx.applications.activeWindow(); }

std::optional<xcb_window_t> X11Accessibility::frontWindowOf(std::int32_t pid) {
    if (auto active = activeWindow(); active && m_ctx.pids.of(*active) == pid) return active;
    auto clients = clientsOf(pid);
    if (clients.empty()) return std::nullopt;
    std::vector<Request<xcb_get_window_attributes_reply>> attributes;
    attributes.reserve(clients.size());
    for (xcb_window_t w : clients) attributes.emplace_back(m_ctx.conn, xcb_get_window_attributes(m_ctx.conn.get(), w));
    for (std::size_t i = 0; i < clients.size(); ++i) {
        auto reply = attributes[i].reply();
        if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE) return clients[i];
    }
    return clients.front();
}

bool X11Accessibility::exists(xcb_window_t window) {
    Request<xcb_get_window_attributes_reply> request(m_ctx.conn, xcb_get_window_attributes(m_ctx.conn.get(), window));
    return request.reply() != nullptr;
}

bool X11Accessibility::processRunning(std::int32_t pid) {
    if (pid <= 0) return false;
    if (m_ctx.tracker.processes().count(pid)) return true;
    // Not (or no longer) a client owner: alive is enough, as an application
    // without windows is still an application.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// ------------------------------------------------------------------ reads

AXError X11Accessibility::copyAttributeValue(const AXElement& element, std::string_view attribute, AXValue& out) {
    switch (element.kind) {
    case Kind::invalid: return AXError::illegalArgument;
    case Kind::other: return AXError::invalidUIElement;
    case Kind::systemWide:
        if (attribute == ax::kRole) return give(out, std::string(kRoleSystemWide));
        if (attribute == kFocusedApplication) {
            auto pid = m_ctx.applications.activePid();
            if (!pid) return AXError::noValue;
            return give(out, application(*pid));
        }
        return AXError::attributeUnsupported;
    case Kind::application: return readApplication(element.pid, attribute, out);
    case Kind::window:
        if (auto window = windowOf(element)) return readWindow(*window, attribute, out);
        return AXError::invalidUIElement;
    }
    return AXError::illegalArgument;
}

AXError X11Accessibility::readWindow(xcb_window_t window, std::string_view attribute, AXValue& out) {
    const Atoms& atoms = m_ctx.atoms;
    if (attribute == ax::kPosition || attribute == ax::kSize) {
        auto frame = m_ctx.facts.frame(window);
        if (!frame) return AXError::invalidUIElement;
        Rect r = toAccessibility(m_ctx.writer.keptFrame(window).value_or(frame->outer()), primary());
        if (attribute == ax::kPosition) return give(out, r.origin);
        return give(out, r.size);
    }
    if (attribute == ax::kSubrole || attribute == ax::kMinimized || attribute == ax::kFullScreen) {
        auto kind = m_ctx.facts.kind(window);
        if (!kind) return AXError::invalidUIElement;
        if (attribute == ax::kSubrole) return give(out, kind->subrole(atoms));
        if (attribute == ax::kMinimized) return give(out, kind->minimized(atoms, hiddenAnnounced()));
        return give(out, kind->fullScreen(atoms));
    }
    if (attribute == ax::kTitle) {
        auto title = m_ctx.facts.title(window);
        if (!title) return AXError::invalidUIElement;
        return give(out, std::move(*title));
    }
    if (!exists(window)) return AXError::invalidUIElement;
    if (attribute == ax::kRole) return give(out, std::string(ax::kRoleWindow));
    if (attribute == ax::kMain) return give(out, activeWindow() == window);
    if (attribute == ax::kParent) {
        auto pid = m_ctx.pids.of(window);
        if (!pid) return AXError::noValue;
        return give(out, application(*pid));
    }
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::readApplication(std::int32_t pid, std::string_view attribute, AXValue& out) {
    if (!processRunning(pid)) return AXError::invalidUIElement;
    if (attribute == ax::kRole) return give(out, std::string(kRoleApplication));
    if (attribute == ax::kWindows) {
        std::vector<AXElement> windows;
        for (xcb_window_t w : clientsOf(pid)) windows.push_back(AXElement{Kind::window, pid, w, 0});
        return give(out, std::move(windows));
    }
    if (attribute == ax::kFocusedWindow || attribute == ax::kMainWindow) {
        auto window = frontWindowOf(pid);
        if (!window) return AXError::noValue;
        return give(out, AXElement{Kind::window, pid, *window, 0});
    }
    if (attribute == ax::kFrontmost) return give(out, m_ctx.applications.activePid() == pid);
    if (attribute == ax::kTitle) {
        auto app = m_ctx.applications.find(pid);
        return give(out, app ? app->name : std::string());
    }
    // X11 applications have no such mode to switch off.
    return AXError::attributeUnsupported;
}

// ------------------------------------------------------------------ writes

AXError X11Accessibility::postAttributeValue(const AXElement& element, std::string_view attribute,
                                             const AXValue& value) {
    if (element.kind == Kind::window &&
        (attribute == ax::kPosition || attribute == ax::kSize || attribute == ax::kFrame)) {
        if (auto window = windowOf(element)) return writeWindow(*window, attribute, value, false);
        return AXError::invalidUIElement;
    }
    return setAttributeValue(element, attribute, value);
}

AXError X11Accessibility::setAttributeValue(const AXElement& element, std::string_view attribute,
                                            const AXValue& value) {
    // Whatever it writes, what was read before may no longer hold.
    struct Forget {
        WindowFacts& facts;
        ~Forget() { facts.forgetAll(); }
    } forget{m_ctx.facts};
    if (element.kind == Kind::window) {
        if (auto window = windowOf(element)) return writeWindow(*window, attribute, value, true);
        return AXError::invalidUIElement;
    }
    if (element.kind == Kind::application) {
        if (!processRunning(element.pid)) return AXError::invalidUIElement;
        if (attribute != ax::kFrontmost) return AXError::attributeUnsupported;
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) return AXError::illegalArgument;
        if (!*flag) return AXError::success;
        if (!m_ctx.wm.running()) return AXError::apiDisabled;
        auto window = frontWindowOf(element.pid);
        if (!window) return AXError::cannotComplete;
        activate(*window);
        return AXError::success;
    }
    if (element.kind == Kind::invalid) return AXError::illegalArgument;
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::writeWindow(xcb_window_t window, std::string_view attribute, const AXValue& value,
                                      bool wait) {
    if (attribute == ax::kPosition || attribute == ax::kSize || attribute == ax::kFrame)
        return writeGeometry(window, attribute, value, wait);
    if (attribute != ax::kMinimized && attribute != ax::kFullScreen && attribute != ax::kMain) {
        return exists(window) ? AXError::attributeUnsupported : AXError::invalidUIElement;
    }
    const bool* flag = std::get_if<bool>(&value);
    if (!flag) return AXError::illegalArgument;
    auto kind = m_ctx.facts.kind(window);
    if (!kind) return AXError::invalidUIElement;
    if (!m_ctx.wm.running()) return AXError::apiDisabled;
    if (attribute == ax::kMinimized) return writeMinimized(window, *kind, *flag);
    if (attribute == ax::kFullScreen) return writeFullScreen(window, *kind, *flag);
    // "AXMain": only becoming main does anything.
    if (*flag) activate(window);
    return AXError::success;
}

AXError X11Accessibility::writeGeometry(xcb_window_t window, std::string_view attribute, const AXValue& value,
                                        bool wait) {
    // Position, size or both, as one request to the window manager.
    const bool frame = attribute == ax::kFrame;
    const Rect* r = std::get_if<Rect>(&value);
    const Point* p = frame ? (r ? &r->origin : nullptr) : std::get_if<Point>(&value);
    const Size* s = frame ? (r ? &r->size : nullptr) : std::get_if<Size>(&value);
    const bool position = frame || attribute == ax::kPosition;
    const bool size = frame || attribute == ax::kSize;
    if (position && (!p || !usable(p->x) || !usable(p->y))) return AXError::illegalArgument;
    if (size && (!s || !usable(s->width) || !usable(s->height) || s->width < 0 || s->height < 0))
        return AXError::illegalArgument;
    RootRect target{0, 0, 0, 0};
    if (position) {
        const RootRect origin = primary();
        target.x = static_cast<int>(std::lround(p->x)) + origin.x;
        target.y = static_cast<int>(std::lround(p->y)) + origin.y;
    }
    if (size) {
        target.width = static_cast<int>(std::lround(s->width));
        target.height = static_cast<int>(std::lround(s->height));
    }
    return m_ctx.writer.apply(window, target, position, size, wait);
}

AXError X11Accessibility::writeMinimized(xcb_window_t window, const WindowKind& kind, bool minimized) {
    if (minimized == kind.minimized(m_ctx.atoms, hiddenAnnounced())) return AXError::success;
    if (minimized) {
        // ICCCM 4.1.4: a client asks to be iconified with WM_CHANGE_STATE.
        sendToWindowManager(m_ctx.conn, window, m_ctx.atoms.WM_CHANGE_STATE, {kIconicState, 0, 0, 0, 0});
        m_ctx.writer.settle(window);
    } else {
        // EWMH: activating an iconified window de-iconifies it.
        activate(window);
    }
    return AXError::success;
}

AXError X11Accessibility::writeFullScreen(xcb_window_t window, const WindowKind& kind, bool fullScreen) {
    const Atoms& atoms = m_ctx.atoms;
    if (fullScreen == kind.fullScreen(atoms)) return AXError::success;
    sendToWindowManager(m_ctx.conn, window, atoms._NET_WM_STATE,
                        {fullScreen ? kStateAdd : kStateRemove, atoms._NET_WM_STATE_FULLSCREEN, 0, kSourcePager, 0});
    m_ctx.writer.settle(window);
    return AXError::success;
}

void X11Accessibility::activate(xcb_window_t window) {
    m_ctx.facts.forgetAll();
    const xcb_timestamp_t time = m_ctx.helper.serverTime();
    const xcb_window_t current = activeWindow().value_or(XCB_WINDOW_NONE);
    sendToWindowManager(m_ctx.conn, window, m_ctx.atoms._NET_ACTIVE_WINDOW, {kSourcePager, time, current, 0, 0});
    m_ctx.writer.settle(window);
}

AXError X11Accessibility::setFrameDuringDrag(const AXElement& element, const Rect& frame) {
    if (element.kind != Kind::window)
        return element.kind == Kind::invalid ? AXError::illegalArgument : AXError::attributeUnsupported;
    const auto valid = windowOf(element);
    if (!valid) return AXError::invalidUIElement;
    const xcb_window_t window = *valid;
    const Atoms& atoms = m_ctx.atoms;
    Request<xcb_query_pointer_reply> request(m_ctx.conn, xcb_query_pointer(m_ctx.conn.get(), m_ctx.conn.root()));
    auto pointer = request.reply();
    const bool dragging = pointer && (pointer->mask & XCB_BUTTON_MASK_1) && m_ctx.wm.running() &&
                          m_ctx.wm.supports(atoms._NET_WM_MOVERESIZE);
    m_ctx.facts.forgetAll();
    if (!dragging) return writeWindow(window, ax::kFrame, AXValue(frame), true);

    // EWMH _NET_WM_MOVERESIZE: x_root, y_root, direction, button, source.
    // While the window manager runs its own move it undoes or ignores a new
    // size at the next motion; ending that move first, then starting it
    // again at the pointer, keeps the size, and the window goes on
    // following the pointer from where it now holds the window.
    constexpr std::uint32_t kMove = 8, kCancel = 11, kLeftButton = 1;
    const auto x = static_cast<std::uint32_t>(pointer->root_x), y = static_cast<std::uint32_t>(pointer->root_y);
    sendToWindowManager(m_ctx.conn, window, atoms._NET_WM_MOVERESIZE, {x, y, kCancel, kLeftButton, kSourcePager});
    // Not every window manager ends its move when told (icewm goes on with
    // it, and keeps a size written in the middle of it; started once more
    // on top, its move stops following the pointer and ends up stuck). One
    // that still holds the pointer once it has read the message may still
    // be moving: the size goes into that move, which is not started again
    // here. Whether it was is seen at the next motions (resumeDesktopDrag):
    // xfwm4 keeps the pointer too, but has ended its move.
    // A window manager too slow to answer in time is taken as still moving
    // too: the next motions tell.
    bool stillMoving = false;
    if (m_ctx.wm.supports(atoms._NET_REQUEST_FRAME_EXTENTS)) {
        m_ctx.helper.awaitWindowManager(FrameWriter::kSettleTimeout);
        stillMoving = pointerHeldByOthers();
    }
    const AXError result = writeWindow(window, ax::kFrame, AXValue(frame), true);
    if (result != AXError::success || stillMoving) return result;
    sendToWindowManager(m_ctx.conn, window, atoms._NET_WM_MOVERESIZE, {x, y, kMove, kLeftButton, kSourcePager});
    m_ctx.writer.settle(window);
    // Some window managers end their move when told but start none again
    // (fluxbox): then no one holds the pointer.
    return pointerHeldByOthers() ? AXError::success : AXError::cannotComplete;
}

namespace {
// How long a resumed drag waits for the window manager to catch up with the pointer.
constexpr std::chrono::milliseconds kResumeWait{500};
} // namespace

AXError X11Accessibility::resumeDesktopDrag(const AXElement& element, const Rect& handedOver, Point grab) {
    if (element.kind != Kind::window)
        return element.kind == Kind::invalid ? AXError::illegalArgument : AXError::actionUnsupported;
    const auto valid = windowOf(element);
    if (!valid) return AXError::invalidUIElement;
    const xcb_window_t window = *valid;
    const Atoms& atoms = m_ctx.atoms;
    if (!m_ctx.wm.running() || !m_ctx.wm.supports(atoms._NET_WM_MOVERESIZE)) return AXError::actionUnsupported;
    // The window manager handles what reaches it in order: once it has
    // answered, it has followed every motion of the pointer before.
    // A loaded one is given longer: a move judged stopped too early would
    // be started twice.
    if (m_ctx.wm.supports(atoms._NET_REQUEST_FRAME_EXTENTS)) m_ctx.helper.awaitWindowManager(kResumeWait);
    m_ctx.facts.forgetAll();
    auto frame = m_ctx.facts.frame(window);
    if (!frame) return AXError::invalidUIElement;
    const Rect now = toAccessibility(frame->outer(), primary());
    // Moved since: the window manager's move goes on.
    if (now.origin != handedOver.origin) return AXError::success;
    Request<xcb_query_pointer_reply> request(m_ctx.conn, xcb_query_pointer(m_ctx.conn.get(), m_ctx.conn.root()));
    auto pointer = request.reply();
    if (!pointer || !(pointer->mask & XCB_BUTTON_MASK_1)) return AXError::success;
    // The window manager ended its move and left the window behind the
    // hand: it goes back under the pointer where the hand held it, and the
    // move starts again from there.
    const RootRect origin = primary();
    const Point hand{static_cast<double>(pointer->root_x - origin.x), static_cast<double>(pointer->root_y - origin.y)};
    const AXError moved = writeWindow(window, ax::kPosition, AXValue(Point{hand.x - grab.x, hand.y - grab.y}), true);
    if (moved != AXError::success) return moved;
    constexpr std::uint32_t kMove = 8, kLeftButton = 1;
    sendToWindowManager(m_ctx.conn, window, atoms._NET_WM_MOVERESIZE,
                        {static_cast<std::uint32_t>(pointer->root_x), static_cast<std::uint32_t>(pointer->root_y),
                         kMove, kLeftButton, kSourcePager});
    m_ctx.writer.settle(window);
    return pointerHeldByOthers() ? AXError::success : AXError::cannotComplete;
}

bool X11Accessibility::pointerHeldByOthers() {
    // A grab of our own, let go at once, is granted only when no other
    // client holds the pointer.
    Request<xcb_grab_pointer_reply> grab(
        m_ctx.conn, xcb_grab_pointer(m_ctx.conn.get(), 0, m_ctx.conn.root(), 0, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME));
    auto granted = grab.reply();
    if (!granted || granted->status != XCB_GRAB_STATUS_SUCCESS) return true;
    xcb_ungrab_pointer(m_ctx.conn.get(), XCB_CURRENT_TIME);
    m_ctx.conn.flush();
    return false;
}

namespace {
// Lets go of the pointer grab the X server gave the program's own panels
// with a press on them, and waits until the server has done so: a window
// manager can take the pointer for a move only once no one else holds it.
void releasePanelPointerGrab() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* native = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = native ? native->connection() : nullptr;
    if (!c) return;
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
} // namespace

AXError X11Accessibility::beginDesktopDrag(const AXElement& element) {
    if (element.kind != Kind::window)
        return element.kind == Kind::invalid ? AXError::illegalArgument : AXError::actionUnsupported;
    const auto valid = windowOf(element);
    if (!valid || !exists(*valid)) return AXError::invalidUIElement;
    const Atoms& atoms = m_ctx.atoms;
    if (!m_ctx.wm.running() || !m_ctx.wm.supports(atoms._NET_WM_MOVERESIZE)) return AXError::actionUnsupported;
    Request<xcb_query_pointer_reply> request(m_ctx.conn, xcb_query_pointer(m_ctx.conn.get(), m_ctx.conn.root()));
    auto pointer = request.reply();
    if (!pointer || !(pointer->mask & XCB_BUTTON_MASK_1)) return AXError::cannotComplete;
    releasePanelPointerGrab();
    m_ctx.facts.forgetAll();
    // EWMH _NET_WM_MOVERESIZE: x_root, y_root, direction (move), button, source.
    constexpr std::uint32_t kMove = 8, kLeftButton = 1;
    sendToWindowManager(m_ctx.conn, *valid, atoms._NET_WM_MOVERESIZE,
                        {static_cast<std::uint32_t>(pointer->root_x), static_cast<std::uint32_t>(pointer->root_y),
                         kMove, kLeftButton, kSourcePager});
    return AXError::success;
}

AXError X11Accessibility::isAttributeSettable(const AXElement& element, std::string_view attribute, bool& settable) {
    if (element.kind == Kind::application) {
        if (!processRunning(element.pid)) return AXError::invalidUIElement;
        if (attribute == ax::kEnhancedUserInterface) return AXError::attributeUnsupported;
        settable = attribute == ax::kFrontmost;
        return AXError::success;
    }
    if (element.kind != Kind::window) {
        if (element.kind == Kind::invalid) return AXError::illegalArgument;
        settable = false;
        return AXError::success;
    }
    const auto valid = windowOf(element);
    if (!valid) return AXError::invalidUIElement;
    const xcb_window_t window = *valid;
    if (attribute == ax::kSize) {
        auto fixed = m_ctx.facts.fixedSize(window);
        if (!fixed) return AXError::invalidUIElement;
        settable = !*fixed;
        return AXError::success;
    }
    if (!exists(window)) return AXError::invalidUIElement;
    settable = attribute == ax::kPosition || attribute == ax::kFrame || attribute == ax::kMinimized ||
               attribute == ax::kFullScreen || attribute == ax::kMain;
    return AXError::success;
}

AXError X11Accessibility::performAction(const AXElement& element, std::string_view action) {
    if (element.kind != Kind::window) return AXError::actionUnsupported;
    const auto valid = windowOf(element);
    if (!valid || !exists(*valid)) return AXError::invalidUIElement;
    const xcb_window_t window = *valid;
    if (action != ax::kRaise) return AXError::actionUnsupported;
    if (!m_ctx.wm.running()) return AXError::apiDisabled;
    m_ctx.facts.forgetAll();
    if (m_ctx.wm.supports(m_ctx.atoms._NET_RESTACK_WINDOW)) {
        sendToWindowManager(m_ctx.conn, window, m_ctx.atoms._NET_RESTACK_WINDOW,
                            {kSourcePager, XCB_WINDOW_NONE, kStackAbove, 0, 0});
        m_ctx.writer.settle(window);
    } else {
        // Window managers raise the window they activate.
        activate(window);
    }
    return AXError::success;
}

// ------------------------------------------------------------------ hit test, pid, number

AXError X11Accessibility::elementAtPosition(const AXElement& root, float x, float y, AXElement& out) {
    if (root.kind != Kind::systemWide && root.kind != Kind::application) return AXError::illegalArgument;
    if (!std::isfinite(x) || !std::isfinite(y)) return AXError::illegalArgument;
    const RootRect origin = primary();
    const int px = static_cast<int>(std::floor(x)) + origin.x;
    const int py = static_cast<int>(std::floor(y)) + origin.y;
    auto windows = stacking();
    struct Pending {
        Request<xcb_get_window_attributes_reply> attributes;
        FrameRequest frame;
        PropertyRequest types;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows)
        pending.push_back(
            {Request<xcb_get_window_attributes_reply>(m_ctx.conn, xcb_get_window_attributes(m_ctx.conn.get(), w)),
             FrameRequest(m_ctx.conn, m_ctx.atoms, w),
             requestProperty(m_ctx.conn, w, m_ctx.atoms._NET_WM_WINDOW_TYPE, 64)});
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto attributes = pending[i].attributes.reply();
        auto frame = pending[i].frame.read();
        auto types = pending[i].types.reply();
        if (!attributes || !frame || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (!frame->outer().contains(px, py)) continue;
        // Docks and the desktop window are no windows to arrange: a point
        // over them reaches the window beneath, or none.
        WindowKind kind;
        kind.types = values32(types.get(), XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>{});
        const auto type = kind.effectiveType(m_ctx.atoms);
        if (type == m_ctx.atoms._NET_WM_WINDOW_TYPE_DOCK || type == m_ctx.atoms._NET_WM_WINDOW_TYPE_DESKTOP) continue;
        AXElement hit = windowElement(windows[i]);
        // Asked of an application: only its own windows count.
        if (root.kind == Kind::application && hit.pid != root.pid) continue;
        out = hit;
        return AXError::success;
    }
    return AXError::noValue;
}

AXError X11Accessibility::pid(const AXElement& element, std::int32_t& out) {
    switch (element.kind) {
    case Kind::application: out = element.pid; return AXError::success;
    case Kind::window: {
        const auto window = windowOf(element);
        if (!window) return AXError::invalidUIElement;
        if (auto pid = m_ctx.pids.of(*window)) {
            out = *pid;
            return AXError::success;
        }
        return exists(*window) ? AXError::failure : AXError::invalidUIElement;
    }
    default: return AXError::illegalArgument;
    }
}

AXError X11Accessibility::windowNumber(const AXElement& element, std::uint32_t& out) {
    // The XID is the number; no round trip, as the number is asked for often.
    const auto window = windowOf(element);
    if (!window) return AXError::illegalArgument;
    out = *window;
    return AXError::success;
}

// ------------------------------------------------------------------ observers

std::unique_ptr<platform::AXObserver> X11Accessibility::createObserver(std::int32_t pid,
                                                                       platform::AXObserver::Callback callback) {
    if (!processRunning(pid)) return nullptr;
    auto watch = [this](const AXElement& element) {
        const auto window = windowOf(element);
        if (!window || !exists(*window)) return AXError::invalidUIElement;
        m_ctx.tracker.watch(*window);
        return AXError::success;
    };
    return std::make_unique<X11Observer>(m_hub, pid, std::move(callback), std::move(watch));
}

void X11Accessibility::holdReads() { m_ctx.facts.hold(); }

void X11Accessibility::releaseReads() { m_ctx.facts.release(); }

void X11Accessibility::windowMinimizedChanged(xcb_window_t window, std::int32_t pid, bool minimized) {
    notifyObservers(m_hub, m_ctx.queue, window, pid,
                    std::string(minimized ? ax::kWindowMiniaturized : ax::kWindowDeminiaturized));
}

void X11Accessibility::windowDestroyed(xcb_window_t window, std::int32_t pid) {
    notifyObservers(m_hub, m_ctx.queue, window, pid, std::string(ax::kUIElementDestroyed));
}

} // namespace halvorin::x11
