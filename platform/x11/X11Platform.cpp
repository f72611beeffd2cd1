// The X11 desktop as the program's platform.
#include "platform/x11/X11Platform.h"

#include "platform/x11/Applications.h"
#include "platform/x11/Atoms.h"
#include "platform/x11/BusThread.h"
#include "platform/x11/ClientTracker.h"
#include "platform/x11/Compositing.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Context.h"
#include "platform/x11/EventPump.h"
#include "platform/x11/FrameWriter.h"
#include "platform/x11/HelperWindow.h"
#include "platform/x11/InputExtensions.h"
#include "platform/x11/KeyboardMap.h"
#include "platform/x11/LoginWatch.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/ProcessIds.h"
#include "platform/x11/Request.h"
#include "platform/x11/SettingsWatch.h"
#include "platform/x11/TrayLook.h"
#include "platform/x11/WindowFacts.h"
#include "platform/x11/WmSupport.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11DesktopNotifications.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11InstalledApplications.h"
#include "platform/x11/X11MainQueue.h"
#include "platform/x11/X11PointerTap.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11SystemTiling.h"
#include "platform/x11/X11WindowCapture.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include "platform/qt/DisplaySync.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtPanel.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtSharing.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/x11/PanelInputShape.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xinerama.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <stdexcept>

namespace halvorin::x11 {

namespace {

// How long after a window manager kept a window in place it is looked at
// again before the user is told.
constexpr double kKeptInPlaceRecheck = 0.5;

struct ServerExtensions {
    Monitors::Extensions monitors;
    bool xres = false;
    std::uint8_t randrEventBase = 0;
};

// Asks for every extension's presence at once, then for the versions we need.
ServerExtensions probeExtensions(Connection& conn) {
    xcb_connection_t* c = conn.get();
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_xinerama_id);
    xcb_prefetch_extension_data(c, &xcb_res_id);
    ServerExtensions out;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(c, &xcb_xinerama_id);
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    Request<xcb_randr_query_version_reply> randrVersion;
    Request<xcb_res_query_version_reply> resVersion;
    if (randr && randr->present) randrVersion = {conn, xcb_randr_query_version(c, 1, 5)};
    if (res && res->present) resVersion = {conn, xcb_res_query_version(c, 1, 2)};
    if (auto v = randrVersion.replyQuietly()) {
        out.monitors.randr15 = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5);
        out.randrEventBase = randr->first_event;
        xcb_randr_select_input(c, conn.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    if (auto v = resVersion.replyQuietly())
        out.xres = v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2);
    out.monitors.xinerama = xinerama && xinerama->present;
    return out;
}

std::unique_ptr<Connection> connect() {
    if (!QCoreApplication::instance())
        throw std::runtime_error("the X11 platform needs a QCoreApplication on the main thread");
    auto conn = Connection::open();
    if (!conn) throw std::runtime_error("cannot connect to the X server (is DISPLAY set?)");
    return conn;
}

} // namespace

// Declared in the order they are built; destroyed in reverse.
struct X11Platform::Parts {
    explicit Parts(std::unique_ptr<platform::DefaultsStorage> storage, X11Platform& platform)
        : conn(connect()), extensions(probeExtensions(*conn)), atoms(Atoms::intern(*conn)), pump(*conn),
          defaults(std::move(storage)), wm(*conn, atoms), helper(*conn, atoms, pump),
          monitors(*conn, atoms, extensions.monitors), pids(*conn, atoms, extensions.xres),
          tracker(*conn, atoms, pids, wm), facts(*conn, atoms, pump, tracker),
          writer(*conn, atoms, pump, helper, wm, facts),
          applications(*conn, atoms, pids, tracker, pump), context{*conn,   atoms,  pump,         queue,
                                                                   wm,      helper, monitors,     pids,
                                                                   tracker, writer, applications, facts},
          accessibility(context), windowServer(context), screens(context, platform.defaultCenter()),
          workspace(context, platform.workspaceCenter()), inputExtensions(enableInputExtensions(*conn)),
          keyboard(*conn), hotKeys(*conn, keyboard, queue, tracker),
          input(*conn, atoms, monitors, keyboard, facts, queue, inputExtensions),
          pointerTap(*conn, monitors, keyboard, queue), compositing(*conn, inputExtensions),
          pasteboard(qt::makePasteboard()), sharing(qt::makeSharing()), systemTiling(wm),
          settingsWatch(defaults, queue), capture(queue, monitors) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) alerts = qt::makeAlerts();
    }

    std::unique_ptr<Connection> conn;
    ServerExtensions extensions;
    Atoms atoms;
    EventPump pump;
    X11MainQueue queue;
    platform::Defaults defaults;
    WmSupport wm;
    HelperWindow helper;
    Monitors monitors;
    ProcessIds pids;
    ClientTracker tracker;
    WindowFacts facts;
    FrameWriter writer;
    Applications applications;
    Context context;
    X11Accessibility accessibility;
    X11WindowServer windowServer;
    X11Screens screens;
    X11Workspace workspace;
    InputExtensions inputExtensions;
    KeyboardMap keyboard;
    X11HotKeys hotKeys;
    X11Input input;
    X11PointerTap pointerTap;
    Compositing compositing;
    std::unique_ptr<platform::Pasteboard> pasteboard;
    std::unique_ptr<platform::Sharing> sharing;
    X11SystemTiling systemTiling;
    std::unique_ptr<platform::Alerts> alerts;
    SettingsWatch settingsWatch;
    X11InstalledApplications installedApplications{queue};
    // D-Bus: gone before the queue its answers are posted to.
    BusThread bus;
    X11DesktopNotifications desktopNotifications{bus, queue};
    std::unique_ptr<LoginWatch> login;
    platform::XdgAutostart loginItem{platform::XdgAutostart::standardPlaces()};
    // Its worker posts to the queue: it stops before the queue goes.
    X11WindowCapture capture;
    std::unique_ptr<QSocketNotifier> notifier;
    bool drainPending = false;
    // Whether the user was told that the window manager keeps a window in place.
    bool toldKeptInPlace = false;
    std::shared_ptr<Parts*> self = std::make_shared<Parts*>(this);

    // xcb reads events that arrive before a reply into its own queue, where
    // the socket notifier no longer sees them: drain once the current work
    // on the main queue is done.
    void scheduleDrain() {
        if (drainPending) return;
        drainPending = true;
        std::weak_ptr<Parts*> weak = self;
        queue.post([weak] {
            auto live = weak.lock();
            if (!live) return;
            (*live)->drainPending = false;
            (*live)->pump.drain();
        });
    }
};

X11Platform::X11Platform(std::unique_ptr<platform::DefaultsStorage> storage)
    : m_parts(std::make_unique<Parts>(std::move(storage), *this)) {
    Parts& p = *m_parts;
    platform::announceSettingsChangedOutside(*this);
    // The root's properties carry the client list, the active window, the
    // desktops and the window manager's presence; its children are the
    // frames window managers put clients in, whose moves the kept window
    // facts follow.
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(p.conn->get(), p.conn->root(), XCB_CW_EVENT_MASK, &rootMask);
    // What changed before the mask took effect is read now; later changes come as events.
    p.tracker.resync();
    p.facts.resync();
    p.pump.setRandrEventBase(p.extensions.randrEventBase);

    // First: the listeners after it may read windows, and must read them afresh.
    p.pump.addListener([&p](const Event& e) { p.facts.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.pids.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.wm.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.monitors.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.tracker.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.writer.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.applications.onEvent(e); });

    // Keys and pointer: the keyboard map first, so that the others see the new mapping.
    p.pump.setInputExtensions(p.inputExtensions.xinputOpcode, p.inputExtensions.xkbEventBase,
                              p.inputExtensions.xfixesEventBase);
    p.pump.addListener([&p](const Event& e) { p.keyboard.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.hotKeys.onEvent(e); });
    p.pump.addListener([&p](const Event& e) { p.input.onEvent(e); });
    // Event times are the server's; one reading of its clock now tells how
    // they map onto ours, before any event may have waited to be read.
    if (const xcb_timestamp_t now = p.helper.serverTime(); now != XCB_CURRENT_TIME) p.input.anchorClock(now);
    p.pump.addListener([&p](const Event& e) { p.pointerTap.onEvent(e); });
    p.input.setPointerTap(&p.pointerTap);
    p.pump.addListener([&p](const Event& e) {
        const auto* key = std::get_if<KeyEvent>(&e);
        if (!key) return;
        // Key taps see every key first; a hot key fires when none swallowed it.
        // Either runs later, after the events read with this one: the window
        // a hot key acts on is taken now, as the events so far tell it.
        const KeyEvent copy = *key;
        const xcb_window_t activeAtPress = p.tracker.announcedActiveWindow().value_or(XCB_WINDOW_NONE);
        auto toHotKeys = [&p, copy, activeAtPress] { p.hotKeys.keyPressed(copy, activeAtPress); };
        if (!p.input.keyEvent(copy, toHotKeys)) toHotKeys();
    });
    // The panels draw opaque where no compositing manager blends them.
    p.compositing.onChange = [](bool composited) { qt::setPanelsOpaqueFallback(!composited); };
    p.pump.addListener([&p](const Event& e) { p.compositing.onEvent(e); });
    qt::setPanelsOpaqueFallback(!p.compositing.composited());
    // Panels that take the pointer only on part of themselves get an input shape.
    installPanelInputShapes();
    // A panel's picture and a keyboard grab given back go out on Qt's own
    // connection, our window moves and the next key come by ours and the
    // server: a round trip on Qt's puts them on the server first. (Tests run
    // the platform under a plain QCoreApplication: no panels then.)
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (auto* app = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_connection_t* qtConnection = app->connection();
        qt::setDisplaySync([qtConnection] {
            Owned<xcb_get_input_focus_reply_t>(
                xcb_get_input_focus_reply(qtConnection, xcb_get_input_focus(qtConnection), nullptr));
        });
    }

    p.tracker.onMinimizedChanged = [&p](xcb_window_t w, std::int32_t pid, bool minimized) {
        p.accessibility.windowMinimizedChanged(w, pid, minimized);
    };
    p.tracker.onDestroyed = [&p](xcb_window_t w, std::int32_t pid) {
        p.accessibility.windowDestroyed(w, pid);
        p.workspace.windowClosed(w, pid);
    };
    p.tracker.onLaunched = [&p](std::int32_t pid) { p.workspace.launched(pid); };
    p.tracker.onActivated = [&p](std::int32_t pid) { p.workspace.activated(pid); };
    // The next command most likely acts on the focused window: its facts
    // are asked for now, so that the command finds them on arrival.
    p.tracker.onActiveWindowChanged = [&p](xcb_window_t w) { p.facts.prefetch(w); };
    p.tracker.onTerminated = [&p](std::int32_t pid) { p.workspace.terminated(pid); };
    p.monitors.onChange = [&p] { p.screens.monitorsMayHaveChanged(); };
    p.accessibility.onPrompt = [this](const platform::DesktopNotification& n) { promptForTrust(n); };
    // A window manager that keeps windows in place whatever is asked (a
    // tiling one's tiled windows) would leave every action without a word:
    // the user is told once a session. Judged again a moment later, as a
    // window manager slow under load may still move the window.
    p.writer.onKeptInPlace = [&p](xcb_window_t window, const RootRect& kept) {
        if (p.toldKeptInPlace) return;
        std::weak_ptr<Parts*> weak = p.self;
        p.queue.after(kKeptInPlaceRecheck, [weak, window, kept] {
            auto live = weak.lock();
            if (!live) return;
            Parts& parts = **live;
            if (parts.toldKeptInPlace) return;
            auto now = readFrame(*parts.conn, parts.atoms, window);
            if (!now || now->outer() != kept) return;
            parts.toldKeptInPlace = true;
            const std::string name = parts.wm.name();
            const platform::DesktopNotification notice{
                "Halvorin cannot move this window",
                "The window manager" + (name.empty() ? "" : " (" + name + ")") +
                    " keeps it where it is, as it does with every window it tiles. Halvorin can move the windows "
                    "it lets float.",
                true};
            platform::printOnStandardError(notice);
            parts.desktopNotifications.show(notice);
        });
    };
    // Sleep, wake, lock and the session's foreground from logind; the
    // notices follow on the main queue.
    p.login = std::make_unique<LoginWatch>(p.bus, p.queue,
                                           [this](platform::LoginEvent e) { platform::postLoginEvent(*this, e); });

    p.conn->setReplyHook([&p] { p.scheduleDrain(); });
    p.notifier = std::make_unique<QSocketNotifier>(p.conn->fd(), QSocketNotifier::Read);
    QObject::connect(p.notifier.get(), &QSocketNotifier::activated, [&p] {
        p.pump.drain();
        // A closed connection keeps the socket readable: stop listening
        // rather than spin. Every request fails quietly from here on.
        if (p.conn->broken()) {
            std::fputs("halvorin: lost the connection to the X server\n", stderr);
            p.notifier->setEnabled(false);
        }
    });
    sync();
}

X11Platform::~X11Platform() {
    qt::setDisplaySync({});
    // No drain may be scheduled from here on.
    m_parts->conn->setReplyHook({});
    m_parts->notifier.reset();
}

platform::Accessibility& X11Platform::accessibility() { return m_parts->accessibility; }
platform::WindowServer& X11Platform::windowServer() { return m_parts->windowServer; }
platform::Screens& X11Platform::screens() { return m_parts->screens; }
platform::Workspace& X11Platform::workspace() { return m_parts->workspace; }
platform::Defaults& X11Platform::defaults() { return m_parts->defaults; }
platform::MainQueue& X11Platform::mainQueue() { return m_parts->queue; }

std::unique_ptr<platform::Panel> X11Platform::makePanel() { return qt::makePanel(m_parts->queue); }

bool X11Platform::canShowPanels() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

std::unique_ptr<platform::StatusItem> X11Platform::makeStatusItem() {
    const Connection& conn = *m_parts->conn;
    return qt::makeStatusItem(
        {[&conn] { return trayForeground(conn); }, [&conn](const QRect& area) { return screenArea(conn, area); }});
}

platform::HotKeys& X11Platform::hotKeys() { return m_parts->hotKeys; }
platform::Input& X11Platform::input() { return m_parts->input; }
platform::PointerTap& X11Platform::pointerTap() { return m_parts->pointerTap; }
platform::Sharing& X11Platform::sharing() { return *m_parts->sharing; }

platform::Pasteboard& X11Platform::pasteboard() {
    return m_parts->pasteboard ? *m_parts->pasteboard : Platform::pasteboard();
}

platform::Alerts& X11Platform::alerts() { return m_parts->alerts ? *m_parts->alerts : Platform::alerts(); }
platform::SystemTiling& X11Platform::systemTiling() { return m_parts->systemTiling; }
platform::InstalledApplications& X11Platform::installedApplications() { return m_parts->installedApplications; }
platform::DesktopNotifications& X11Platform::desktopNotifications() { return m_parts->desktopNotifications; }
platform::LoginItem& X11Platform::loginItem() { return m_parts->loginItem; }
platform::WindowCapture& X11Platform::windowCapture() { return m_parts->capture; }

void X11Platform::terminate() { QCoreApplication::quit(); }

void X11Platform::sync() {
    m_parts->conn->sync();
    m_parts->pump.drain();
}

} // namespace halvorin::x11
