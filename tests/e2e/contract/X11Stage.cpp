// The platform contract's stage on X11: one private X server with its
// window manager for all the tests of a process, the platform installed in
// this process, and windows of the tests' own connection standing for
// other applications.
#include "e2e/contract/Stage.h"

#include "e2e/support/TestDesktop.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "platform/Platform.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace halvorin::contract {

namespace {

using namespace std::chrono_literals;
using e2e::TestDesktop;

// Waits end as soon as the server shows what they wait for; the bound is
// generous for sanitizer builds on busy machines.
constexpr auto kTimeout = 15s;

// Elements made by this stage carry the X window id, which has 32 bits, so narrowing it back loses
// nothing.
xcb_window_t xidOf(const platform::AXElement& element) { return static_cast<xcb_window_t>(element.id); }

// The desktop lives as long as the stage, while begin() and end() bracket one test on it. The
// platform under test and the probe are separate parties: the probe opens windows and takes keys
// as another application would, and reads frames without going through the platform.
class X11Stage final : public Stage {
public:
    explicit X11Stage(Backend backend) : m_backend(backend) {
        test::qtApp();
        e2e::DesktopSetup setup;
        setup.wm = backend == Backend::xfwm4 ? e2e::WindowManagerKind::xfwm4 : e2e::WindowManagerKind::openbox;
        // Neither window manager's own bindings may take the combinations
        // the tests grab.
        setup.withoutWindowManagerKeys = true;
        m_desktop = std::make_unique<TestDesktop>(setup);
    }
    // The installed platform belongs to m_desktop, so it is uninstalled before the desktop goes.
    // In the other order the global pointer would outlive what it points to.
    ~X11Stage() override {
        platform::install(nullptr);
        m_desktop.reset();
    }

    // The X server carries over from the test before, so fresh state comes from these resets. The
    // platform goes in first, because platform::defaults() below needs one installed.
    void begin() override {
        platform::install(&m_desktop->platform());
        resetSharedInstances();
        WindowList::reset();
        Prefs::registerDefaults();
        platform::defaults().set(Prefs::key::kAnimate, false);
    }
    // Shared state goes while the platform is still installed. Windows and grabs go next, and the
    // settle lets the platform take in their removal, so that the next test does not meet
    // leftovers. The diagnostics need the desktop as the failed test left it only in part: the
    // test's windows are gone by then.
    void end() override {
        resetSharedInstances();
        WindowList::reset();
        auto& probe = m_desktop->probe();
        // A window closed by vanish() is still on this list, and destroying it again would be an X
        // error.
        for (xcb_window_t w : m_windows)
            if (probe.exists(w)) probe.destroy(w);
        m_windows.clear();
        // X releases a grab only for the client that holds it, and only for the same key,
        // modifiers and window. So this uses the probe's connection, which holdElsewhere() grabbed
        // with.
        for (const auto& [keycode, mods] : m_grabs) xcb_ungrab_key(probe.connection(), keycode, probe.root(), mods);
        m_grabs.clear();
        probe.sync();
        settle();
        if (::testing::Test::HasFailure()) std::cerr << m_desktop->diagnostics();
        platform::install(nullptr);
    }

    platform::AXElement openWindow(const WindowSpec& spec) override {
        auto& probe = m_desktop->probe();
        xcb_window_t w = probe.createWindow(spec.frame, ownPid(), spec.minimum, {}, spec.increments);
        // Recorded before the waits, so end() removes the window even when one of them throws.
        m_windows.push_back(w);
        // State 1 is NormalState in the ICCCM. Moving the window before it is managed could be
        // overridden by the window manager's own placement.
        if (!probe.waitFor([&] { return probe.wmState(w) == 1u && probe.viewable(w); }, kTimeout))
            throw std::runtime_error("the window manager did not map the window:\n" + probe.describe());
        // The window manager placed it where it liked; the frame goes where
        // the test wants it (or as near as the hints let it).
        probe.moveResize(w, spec.frame);
        // The origin must match exactly, but the size may fall short by up to one increment and
        // may not exceed the request. With a width of 500 and increments of 10, a frame 493 wide
        // passes and one 501 wide does not. With increments of zero only the exact size passes.
        auto placed = [&] {
            auto f = probe.outerFrame(w);
            if (!f || f->origin != spec.frame.origin) return false;
            const double dw = spec.frame.width() - f->width(), dh = spec.frame.height() - f->height();
            return dw >= 0 && dh >= 0 && dw <= spec.increments.width && dh <= spec.increments.height;
        };
        if (!probe.waitFor(placed, kTimeout))
            throw std::runtime_error("the window did not go to its frame:\n" + probe.describe());
        return {platform::AXElement::Kind::window, static_cast<std::int32_t>(::getpid()), w, 0};
    }
    platform::AXElement openDock(const Rect& frame) override {
        auto& probe = m_desktop->probe();
        xcb_window_t w = probe.createDock(frame, std::vector<std::uint32_t>(12, 0), ownPid());
        return managed(w, frame);
    }
    platform::AXElement openDesktopWindow(const Rect& frame) override {
        auto& probe = m_desktop->probe();
        xcb_window_t w = probe.createDesktopWindow(frame, ownPid());
        return managed(w, frame);
    }
    std::optional<Rect> shownFrame(const platform::AXElement& window) override {
        return m_desktop->probe().outerFrame(xidOf(window));
    }
    Size decorations(const platform::AXElement& window) override {
        return m_desktop->probe().decorations(xidOf(window));
    }
    void vanish(const platform::AXElement& window) override {
        auto& probe = m_desktop->probe();
        probe.destroy(xidOf(window));
        if (!probe.waitFor([&] { return !probe.exists(xidOf(window)); }, kTimeout))
            throw std::runtime_error("the destroyed window stays");
    }
    // The grab is made on the probe's connection, so to the X server another client owns the
    // combination and a later grab of it by the platform is refused.
    void holdElsewhere(const Combination& c) override {
        auto& probe = m_desktop->probe();
        xcb_connection_t* conn = probe.connection();
        std::uint16_t mods = 0;
        namespace hk = platform::hotKeyModifier;
        if (c.modifiers & hk::kShift) mods |= XCB_MOD_MASK_SHIFT;
        if (c.modifiers & hk::kControl) mods |= XCB_MOD_MASK_CONTROL;
        // Option becomes Mod1 and Command Mod4, the modifiers that usually carry Alt and Super on
        // X.
        if (c.modifiers & hk::kOption) mods |= XCB_MOD_MASK_1;
        if (c.modifiers & hk::kCommand) mods |= XCB_MOD_MASK_4;
        const xcb_keycode_t keycode = keycodeOf(c.keysym);
        // The checked request waits for the server's answer, so the combination is held once this
        // returns. The error belongs to the caller and is freed, and freeing null when there is
        // none does nothing.
        auto* error = xcb_request_check(
            conn, xcb_grab_key_checked(conn, 0, probe.root(), mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool granted = error == nullptr;
        std::free(error);
        if (!granted) throw std::runtime_error("the other program could not take the combination");
        // Only granted grabs are recorded, for end() to release.
        m_grabs.emplace_back(keycode, mods);
    }

    // The order matters: the platform first takes in what the server sent, then Qt delivers what
    // that made it post.
    void settle() override {
        m_desktop->platform().sync();
        QCoreApplication::processEvents();
    }
    bool eventually(const std::function<bool()>& condition) override {
        // Each try settles first, so the condition sees the platform's latest state and not the
        // one before the wait.
        return m_desktop->probe().waitFor(
            [&] {
                settle();
                return condition();
            },
            kTimeout);
    }
    bool honoursIncrements() const override { return m_backend == Backend::openbox; }

private:
    static std::uint32_t ownPid() { return static_cast<std::uint32_t>(::getpid()); }

    // Waits until the window manager manages `w`, then puts it at `frame`
    // (openbox places a dock by its own rules at first).
    platform::AXElement managed(xcb_window_t w, const Rect& frame) {
        auto& probe = m_desktop->probe();
        m_windows.push_back(w);
        // Being listed shows that the window manager has taken the window on, and being viewable
        // that it is on screen.
        auto listed = [&] {
            auto list = probe.clientList();
            return std::find(list.begin(), list.end(), w) != list.end() && probe.viewable(w);
        };
        if (!probe.waitFor(listed, kTimeout))
            throw std::runtime_error("the window manager did not manage the window:\n" + probe.describe());
        // A frame that cannot be read also counts as different and leads to the move. Unlike
        // openWindow(), this accepts only the exact frame, since no size increments are involved.
        if (probe.outerFrame(w) != frame) {
            probe.moveResize(w, frame);
            if (!probe.waitFor([&] { return probe.outerFrame(w) == frame; }, kTimeout))
                throw std::runtime_error("the window did not go to its frame:\n" + probe.describe());
        }
        return {platform::AXElement::Kind::window, static_cast<std::int32_t>(::getpid()), w, 0};
    }

    xcb_keycode_t keycodeOf(std::uint32_t keysym) {
        xcb_connection_t* c = m_desktop->probe().connection();
        const xcb_setup_t* setup = xcb_get_setup(c);
        auto* map = xcb_get_keyboard_mapping_reply(
            c,
            xcb_get_keyboard_mapping(c, setup->min_keycode,
                                     static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        // Zero can stand for not found, because X keycodes start at 8.
        xcb_keycode_t found = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            const int count = xcb_get_keyboard_mapping_keysyms_length(map);
            // The reply is a flat table with keysyms_per_keycode entries for each key, starting at
            // min_keycode. With a first keycode of 8 and 7 entries per key, a match at index 30
            // gives 8 + 30 / 7 = 12. A match in any column counts, so a shifted symbol finds its
            // key too.
            for (int i = 0; i < count && !found; ++i)
                if (syms[i] == keysym)
                    found = static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
            std::free(map);
        }
        // A failed mapping request ends here as well, since nothing was found.
        if (!found) throw std::runtime_error("no key types the keysym");
        return found;
    }

    Backend m_backend;
    std::unique_ptr<TestDesktop> m_desktop;
    // Windows opened during the current test, including those it has already closed.
    std::vector<xcb_window_t> m_windows;
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> m_grabs;
};

} // namespace

std::unique_ptr<Stage> makeX11Stage(Backend backend) { return std::make_unique<X11Stage>(backend); }

} // namespace halvorin::contract
