// How long a hot key takes on a real X server, from the XTest key press to
// the window's final frame (the left half, animation off), against the
// window manager's own key binding for the same move: openbox with
// MoveResizeTo bound to the same chord in a private configuration. Both
// sides run on one server in one run and take turns in blocks; between
// blocks openbox reloads its configuration with or without the binding,
// and the program holds the chord only while openbox does not. xfwm4 has
// no such binding: there the baseline is its own move of the window asked
// for from another connection (_NET_MOVERESIZE_WINDOW).
//
// Two more paths show where the program's time goes: the key relayed by a
// handler that only sends the move request, prepared in advance (what any
// program between the key and the window manager pays), and that prepared
// request sent from another connection with no key at all (what the window
// manager takes for the request itself; xfwm4's baseline).
//
//   bench_e2e_hotkey [rounds]    (default 40 per side and window manager)
#include "bench/e2e/AgainstOwnMove.h"
#include "core/KeyPress.h"
#include "engine/WindowManager.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

namespace hk = platform::hotKeyModifier;
constexpr std::uint32_t kHotKeyId = 1;
const Rect kStart(200, 150, 320, 330);
const Rect kTarget(0, 0, 800, 1000); // the left half of the 1600×1000 screen

std::string openboxConfig(bool bindChord) {
    std::string keyboard = "<keyboard></keyboard>";
    if (bindChord)
        keyboard = R"(<keyboard><keybind key="C-A-g"><action name="MoveResizeTo">)"
                   R"(<x>0</x><y>0</y><width>800</width><height>1000</height></action></keybind></keyboard>)";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  )" + keyboard +
           R"(
  <mouse></mouse>
</openbox_config>
)";
}

// Control+Alt+G typed through XTest.
struct Chord {
    xcb_connection_t* c;
    xcb_keycode_t control, alt, g;

    explicit Chord(xcb_connection_t* conn) : c(conn) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        auto key = [&](std::uint32_t keysym) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            xcb_keycode_t code = codes ? codes[0] : 0;
            std::free(codes);
            return code;
        };
        control = key(0xffe3);
        alt = key(0xffe9);
        g = key('g');
        xcb_key_symbols_free(symbols);
    }
    void type() const {
        for (xcb_keycode_t k : {control, alt, g})
            xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, 0, 0, 0, 0);
        for (xcb_keycode_t k : {g, alt, control})
            xcb_test_fake_input(c, XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, 0, 0, 0, 0);
        xcb_flush(c);
    }
    // Whether another client holds Control+Alt+G: our own grab of it fails.
    bool held(xcb_window_t root) const {
        const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        auto cookie = xcb_grab_key_checked(c, 0, root, mods, g, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        const bool taken = error != nullptr;
        std::free(error);
        if (!taken) {
            // Released before the program asks for it from its own connection.
            xcb_ungrab_key(c, g, root, mods);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        return taken;
    }
};

// Failures end the run through main, so that the desktop's servers and
// clients are stopped on the way.
[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

// Notes when a window's client area reaches a place, from a connection and a
// thread of its own: the program under test handles the hot key on this
// thread, so a check made here would wait for its handler to return (the
// handler waits for the window manager's answer after the frame changed).
class FrameWatch {
public:
    FrameWatch(const std::string& display, xcb_window_t window) : m_window(window) {
        m_c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_c)) fail("the watch has no connection");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_thread = std::thread([this] { watch(); });
    }
    ~FrameWatch() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // The client area in root coordinates now (asked on the calling thread
    // only while no watch is armed).
    Rect clientNow() { return *read(); }
    // Watches for `client` from now on.
    void arm(const Rect& client) {
        std::lock_guard lock(m_mutex);
        m_expected = client;
        m_seen.reset();
        m_armed = true;
    }
    // When the window was seen there; waits up to 5 s for it.
    bench::Clock::time_point seen() {
        const auto deadline = bench::Clock::now() + 5s;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_seen) return *m_seen;
            }
            if (bench::Clock::now() > deadline) fail("the watch did not see the final frame");
            std::this_thread::sleep_for(100us);
        }
    }

private:
    std::optional<Rect> read() {
        auto translate = xcb_translate_coordinates(m_c, m_window, m_root, 0, 0);
        auto geometry = xcb_get_geometry(m_c, m_window);
        auto* t = xcb_translate_coordinates_reply(m_c, translate, nullptr);
        auto* g = xcb_get_geometry_reply(m_c, geometry, nullptr);
        std::optional<Rect> out;
        if (t && g) out = Rect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(t);
        std::free(g);
        return out;
    }
    void watch() {
        while (!m_stop) {
            bool armed = false;
            Rect expected;
            {
                std::lock_guard lock(m_mutex);
                armed = m_armed;
                expected = m_expected;
            }
            if (!armed) {
                std::this_thread::sleep_for(200us);
                continue;
            }
            const auto client = read();
            const auto at = bench::Clock::now();
            if (client == expected) {
                std::lock_guard lock(m_mutex);
                m_seen = at;
                m_armed = false;
            }
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    const xcb_window_t m_window;
    std::mutex m_mutex;
    Rect m_expected;
    bool m_armed = false;
    std::optional<bench::Clock::time_point> m_seen;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The move to kTarget as a window manager is asked for it from outside:
// north-west gravity, all four values, from a pager.
struct PreparedMove {
    xcb_connection_t* c;
    xcb_window_t root, window;
    xcb_atom_t type;
    std::array<std::uint32_t, 5> data;

    void send() const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
};

struct KeyBindingResult {
    // The program's hot key, openbox's binding, the key relayed by a
    // handler that only sends the prepared request, and the prepared
    // request sent with no key.
    std::vector<double> program, binding, relay, message;
};

// The program's hot key against openbox's MoveResizeTo binding (openbox),
// or against the window manager's own move asked for with no key (xfwm4,
// which has no such binding: `binding` stays empty).
KeyBindingResult againstWindowManager(e2e::WindowManagerKind wm, int rounds) {
    const bool openbox = wm == e2e::WindowManagerKind::openbox;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("halvorin-bench-hotkey-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path rc = dir / "rc.xml";
    auto writeConfig = [&](bool bind) { std::ofstream(rc) << openboxConfig(bind); };
    writeConfig(false);

    KeyBindingResult result;
    {
        e2e::TestDesktop desktop({wm, false, openbox ? rc.string() : std::string()});
        platform::install(&desktop.platform());
        Prefs::registerDefaults();
        platform::defaults().set(Prefs::key::kAnimate, false);
        e2e::XProbe& probe = desktop.probe();
        // A plain window that takes the focus and any size.
        const xcb_window_t window = probe.createWindow(kStart, static_cast<std::uint32_t>(::getpid()), Size{50, 50});
        if (!probe.waitFor([&] { return probe.wmState(window) == 1u && probe.viewable(window); }, 10s))
            fail("the window was not managed");
        probe.activate(window);
        if (!probe.waitFor([&] { return probe.activeWindow() == window; }, 10s)) fail("the window took no focus");
        const AXWindowRef fallback = AXWindow::make({platform::AXElement::Kind::window, ::getpid(), window, 0},
                                                    ::getpid());

        const Size decorations = probe.decorations(window);
        const auto width = static_cast<std::uint32_t>(kTarget.width() - decorations.width);
        const auto height = static_cast<std::uint32_t>(kTarget.height() - decorations.height);
        const PreparedMove prepared{probe.connection(),
                                    probe.root(),
                                    window,
                                    probe.atom("_NET_MOVERESIZE_WINDOW"),
                                    {1u | (0xFu << 8) | (2u << 12), 0, 0, width, height}};
        bool relayOnly = false;

        auto& hotKeys = platform::current().hotKeys();
        hotKeys.setPressHandler([fallback, &prepared, &relayOnly](std::uint32_t) {
            if (relayOnly) {
                prepared.send();
                return;
            }
            // What the program's own hot key does: the focused window, and a
            // fresh manager so that no press counts as a repeat of the last.
            resetSharedInstances();
            WindowList::reset();
            AXWindowRef focused = AXWindow::focused();
            WindowManager::shared().perform(WindowAction::leftHalf, focused ? focused : fallback);
        });
        const Chord chord(probe.connection());
        const xcb_atom_t control = probe.atom("_OB_CONTROL");
        auto reconfigure = [&](bool bind) {
            writeConfig(bind);
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = probe.root();
            event.type = control;
            event.data.data32[0] = 1; // reconfigure
            xcb_send_event(probe.connection(), 0, probe.root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(probe.connection());
            // Nothing tells this connection that openbox has reloaded (its
            // grabs make no event), so the grab is tried again and again.
            const auto deadline = bench::Clock::now() + 10s;
            while (chord.held(probe.root()) != bind) {
                if (bench::Clock::now() > deadline) fail("openbox did not take up its new configuration");
                std::this_thread::sleep_for(10ms);
            }
        };
        // Where the client area lies once the frame is on the target.
        FrameWatch watch(desktop.display(), window);
        probe.moveResize(window, kTarget);
        if (!probe.waitFor([&] { return probe.outerFrame(window) == kTarget; }, 5s)) fail("no target frame");
        const Rect client = watch.clientNow();
        auto round = [&](std::vector<double>& into, const std::function<void()>& act) {
            probe.moveResize(window, kStart);
            if (!probe.waitFor([&] { return probe.outerFrame(window) == kStart; }, 5s)) fail("no start frame");
            watch.arm(client);
            const auto t0 = bench::Clock::now();
            act();
            // This thread's event loop runs the program's handler meanwhile.
            if (!probe.waitFor([&] { return probe.outerFrame(window) == kTarget; }, 5s)) fail("no final frame");
            into.push_back(bench::milliseconds(t0, watch.seen()));
        };

        constexpr int kBlocks = 4;
        std::optional<platform::HotKeyRef> ours;
        for (int block = 0; block < kBlocks; ++block) {
            const int n = rounds / kBlocks + (block < rounds % kBlocks ? 1 : 0);
            if (ours) hotKeys.unregisterHotKey(*ours);
            ours.reset();
            if (openbox) {
                reconfigure(true);
                for (int i = 0; i < n; ++i) round(result.binding, [&] { chord.type(); });
                reconfigure(false);
            }
            ours = hotKeys.registerHotKey(keycode::kG, hk::kControl | hk::kOption, kHotKeyId);
            if (!ours) fail("the hot key is taken");
            for (int i = 0; i < n; ++i) {
                relayOnly = false;
                round(result.program, [&] { chord.type(); });
                relayOnly = true;
                round(result.relay, [&] { chord.type(); });
                round(result.message, [&] { prepared.send(); });
            }
        }
        if (ours) hotKeys.unregisterHotKey(*ours);
        resetSharedInstances();
        WindowList::reset();
        platform::install(nullptr);
    }
    std::filesystem::remove_all(dir);
    return result;
}

} // namespace

int run(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    test::qtApp();
    std::printf("%-8s %10s %14s %8s   (medians of %d presses each, ms)\n", "wm", "hot key", "wm's own", "ratio",
                rounds);
    auto line = [](const char* wm, const bench::OwnMoveResult& r, const char* baseline) {
        const double program = bench::median(r.program), own = bench::median(r.windowManager);
        std::printf("%-8s %10.2f %14.2f %8.2f   against %s\n", wm, program, own, own > 0 ? program / own : 0, baseline);
    };
    const KeyBindingResult openbox = againstWindowManager(e2e::WindowManagerKind::openbox, rounds);
    line("openbox", {openbox.program, openbox.binding}, "its MoveResizeTo key binding");
    auto part = [](const std::vector<double>& times, const std::vector<double>& against, const char* what) {
        const double t = bench::median(times), base = bench::median(against);
        std::printf("%-8s %10.2f %14.2f %8.2f   %s\n", "", t, base, base > 0 ? t / base : 0, what);
    };
    part(openbox.relay, openbox.binding, "the key relayed by a handler that only sends the prepared request");
    part(openbox.message, openbox.binding, "the prepared request sent from another connection, no key");

    const KeyBindingResult xfwm4 = againstWindowManager(e2e::WindowManagerKind::xfwm4, rounds);
    line("xfwm4", {xfwm4.program, xfwm4.message}, "its own move asked for from another connection, no key");
    part(xfwm4.relay, xfwm4.message, "the key relayed by a handler that only sends the prepared request");

    return 0;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_e2e_hotkey: %s\n", e.what());
        return 1;
    }
}
