// Global hot keys, pointer monitors and key taps of the X11 platform, driven
// by XTest from the tests' own connection.
#include "core/KeyCodes.h"
#include "e2e/support/DesktopFixture.h"
#include "engine/HotKeyCenter.h"
#include "platform/x11/X11Input.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace halvorin::e2e {
namespace {

namespace hk = platform::hotKeyModifier;
using platform::EventType;
using platform::InputEvent;

constexpr std::uint32_t kControlL = 0xffe3, kAltL = 0xffe9, kShiftL = 0xffe1, kNumLock = 0xff7f, kCapsLock = 0xffe5;
constexpr int kWaitMs = 5000;

// The probe's connection acting as a keyboard and a mouse (XTest) and as
// another client holding grabs.
class FakeInput {
public:
    explicit FakeInput(xcb_connection_t* conn, xcb_window_t root)
        : m_conn(conn), m_root(root), m_symbols(xcb_key_symbols_alloc(conn)) {}
    ~FakeInput() { xcb_key_symbols_free(m_symbols); }

    xcb_keycode_t keycode(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        EXPECT_NE(code, 0) << "no key types keysym " << std::hex << keysym;
        return code;
    }
    // Presses the keys in order and releases them in reverse; returns once
    // the server has handled it all.
    void chord(const std::vector<std::uint32_t>& keysyms) {
        for (auto sym : keysyms) fake(XCB_KEY_PRESS, keycode(sym));
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) fake(XCB_KEY_RELEASE, keycode(*it));
        sync();
    }
    // The same with the last key given by its key code.
    void chordOnKey(const std::vector<std::uint32_t>& modifiers, xcb_keycode_t code) {
        for (auto sym : modifiers) fake(XCB_KEY_PRESS, keycode(sym));
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) fake(XCB_KEY_RELEASE, keycode(*it));
        sync();
    }
    void moveTo(int x, int y) {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), 0);
        sync();
    }
    void button(std::uint8_t button, bool press) {
        xcb_test_fake_input(m_conn, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        sync();
    }
    // Grabs a key combination on the root as another program would; true
    // when the server granted it.
    bool grabKey(std::uint32_t keysym, std::uint16_t mods) { return grabCode(keycode(keysym), mods); }
    bool grabCode(xcb_keycode_t code, std::uint16_t mods) {
        auto cookie = xcb_grab_key_checked(m_conn, 0, m_root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_conn, cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrabKey(std::uint32_t keysym, std::uint16_t mods) { ungrabCode(keycode(keysym), mods); }
    void ungrabCode(xcb_keycode_t code, std::uint16_t mods) {
        xcb_ungrab_key(m_conn, code, m_root, mods);
        sync();
    }
    // The symbols of one key, and setting them (every client is told).
    std::vector<xcb_keysym_t> symbolsOf(xcb_keycode_t code) {
        auto* mapping = xcb_get_keyboard_mapping_reply(m_conn, xcb_get_keyboard_mapping(m_conn, code, 1), nullptr);
        std::vector<xcb_keysym_t> out;
        if (mapping) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
            out.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
        }
        std::free(mapping);
        return out;
    }
    void setSymbols(xcb_keycode_t code, const std::vector<xcb_keysym_t>& syms) {
        xcb_change_keyboard_mapping(m_conn, 1, code, static_cast<std::uint8_t>(syms.size()), syms.data());
        sync();
    }
    std::uint8_t grabKeyboard() {
        auto* reply = xcb_grab_keyboard_reply(
            m_conn, xcb_grab_keyboard(m_conn, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        std::uint8_t status = reply ? reply->status : 255;
        std::free(reply);
        return status;
    }
    void ungrabKeyboard() {
        xcb_ungrab_keyboard(m_conn, XCB_CURRENT_TIME);
        sync();
    }
    // The lock modifiers now on (core state of the pointer query).
    std::uint16_t state() {
        auto* reply = xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr);
        std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

private:
    void fake(std::uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(m_conn, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root;
    xcb_key_symbols_t* m_symbols;
};

class InputOnX : public WithEachWindowManager {
protected:
    void SetUp() override {
        WithEachWindowManager::SetUp();
        if (HasFatalFailure()) return;
        fake = std::make_unique<FakeInput>(probe().connection(), probe().root());
        platform::current().hotKeys().setPressHandler([this](std::uint32_t id) { pressed.push_back(id); });
    }
    void TearDown() override {
        fake.reset();
        WithEachWindowManager::TearDown();
    }
    platform::HotKeys& hotKeys() { return platform::current().hotKeys(); }
    platform::Input& input() { return platform::current().input(); }
    // Waits until the handler saw `count` presses.
    bool pressesReach(std::size_t count) {
        return test::waitUntil([&] { return pressed.size() >= count; }, kWaitMs);
    }
    // Root pixels as AppKit coordinates: the primary monitor is the whole
    // 1600x1000 screen here.
    static Point appKit(int x, int y) { return {double(x), double(1000 - y)}; }

    std::unique_ptr<FakeInput> fake;
    std::vector<std::uint32_t> pressed;
};

TEST_P(InputOnX, AHotKeyReachesItsHandlerWhateverLocksAreOn) {
    // Both window managers bind Control+Alt+arrows themselves: letters are free.
    ASSERT_TRUE(hotKeys().registerHotKey(keycode::kJ, hk::kControl | hk::kOption, 7));
    ASSERT_TRUE(hotKeys().registerHotKey(keycode::kT, hk::kControl | hk::kOption | hk::kShift, 8));
    struct Case {
        const char* name;
        std::vector<std::uint32_t> locks; // toggled on before, off after
    };
    const Case cases[] = {
        {"no lock", {}}, {"NumLock", {kNumLock}}, {"CapsLock", {kCapsLock}}, {"both", {kNumLock, kCapsLock}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto lock : c.locks) fake->chord({lock});
        if (!c.locks.empty()) {
            EXPECT_NE(fake->state() & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2), 0) << "a lock is on";
        }
        pressed.clear();
        // A combination that is not registered (Control+J) comes to
        // nothing; the registered ones that follow arrive in order.
        fake->chord({kControlL, 'j'});
        fake->chord({kControlL, kAltL, 'j'});
        fake->chord({kControlL, kAltL, kShiftL, 't'});
        ASSERT_TRUE(pressesReach(2));
        EXPECT_EQ(pressed, (std::vector<std::uint32_t>{7, 8}));
        for (auto lock : c.locks) fake->chord({lock});
    }
}

TEST_P(InputOnX, RegistrationRefusesTakenDuplicateAndUnknownCombinations) {
    // Another program holds Control+Option+K with NumLock on only: every
    // variant of ours must be free, so the registration fails and gives
    // back the variants it did get.
    const std::uint16_t numLock = XCB_MOD_MASK_2;
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ASSERT_TRUE(fake->grabKey('k', ctrlAlt | numLock));
    EXPECT_FALSE(hotKeys().registerHotKey(keycode::kK, hk::kControl | hk::kOption, 1));
    desktop->platform().sync();
    EXPECT_TRUE(fake->grabKey('k', ctrlAlt)) << "the plain variant was given back";
    fake->ungrabKey('k', ctrlAlt);
    fake->ungrabKey('k', ctrlAlt | numLock);
    EXPECT_TRUE(hotKeys().registerHotKey(keycode::kK, hk::kControl | hk::kOption, 1)) << "free again";

    struct Case {
        const char* name;
        std::uint32_t keyCode, modifiers;
    };
    const Case refused[] = {
        {"the same combination again", keycode::kK, hk::kControl | hk::kOption},
        {"a key code outside the table", 10, hk::kControl},
        {"a key code far outside the table", 0xffff, hk::kControl},
    };
    for (const Case& c : refused) EXPECT_FALSE(hotKeys().registerHotKey(c.keyCode, c.modifiers, 2)) << c.name;
    EXPECT_TRUE(hotKeys().registerHotKey(keycode::kK, hk::kControl | hk::kOption | hk::kShift, 3))
        << "other modifiers make another combination";
}

TEST_P(InputOnX, UnregisteringGivesEveryVariantBack) {
    auto ref = hotKeys().registerHotKey(keycode::kF5, hk::kCommand, 4);
    ASSERT_TRUE(ref);
    const std::uint16_t super = XCB_MOD_MASK_4;
    const std::uint16_t variants[] = {super, super | XCB_MOD_MASK_2, super | XCB_MOD_MASK_LOCK,
                                      super | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
    for (auto mods : variants) EXPECT_FALSE(fake->grabKey(0xffc2, mods)) << "held by us: " << mods;
    hotKeys().unregisterHotKey(*ref);
    desktop->platform().sync();
    for (auto mods : variants) EXPECT_TRUE(fake->grabKey(0xffc2, mods)) << "given back: " << mods;
}

TEST_P(InputOnX, HotKeysFollowTheKeyboardMappingWithoutLosingAPress) {
    // A server announces a keyboard mapping change also when nothing
    // changed, as when another device (XTest) starts typing. Keys typed
    // meanwhile by another client must all reach their hot keys.
    // More hot keys, renewed before the one typed, make any moment without
    // its grab longer.
    const std::uint32_t others[] = {keycode::kA, keycode::kB, keycode::kC, keycode::kD, keycode::kE, keycode::kF,
                                    keycode::kG, keycode::kH, keycode::kI, keycode::kK, keycode::kL, keycode::kM};
    for (std::uint32_t key : others)
        ASSERT_TRUE(hotKeys().registerHotKey(key, hk::kControl | hk::kOption | hk::kShift, 1)) << key;
    ASSERT_TRUE(hotKeys().registerHotKey(keycode::kJ, hk::kControl | hk::kOption, 7));

    constexpr int kChords = 150;
    std::atomic<bool> typed{false};
    std::thread typist([&, display = desktop->display()] {
        xcb_connection_t* conn = xcb_connect(display.c_str(), nullptr);
        FakeInput keys(conn, xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root);
        const xcb_keycode_t z = keys.keycode('z');
        const std::vector<xcb_keysym_t> zSymbols = keys.symbolsOf(z);
        for (int i = 0; i < kChords; ++i) {
            keys.chord({kControlL, kAltL, 'j'});
            // The same symbols again on the key of Z: a notice that changes nothing.
            if (i % 5 == 0) keys.setSymbols(z, zSymbols);
        }
        xcb_disconnect(conn);
        typed = true;
    });
    const bool allReached = test::waitUntil([&] { return typed && pressed.size() >= std::size_t(kChords); }, 60000);
    typist.join();
    EXPECT_TRUE(allReached);
    EXPECT_EQ(pressed.size(), std::size_t(kChords)) << "presses lost while the grabs were renewed";

    // A real change: the key of Z types J too. The hot key takes that key
    // as well, and gives it back once the key types Z again.
    const xcb_keycode_t z = fake->keycode('z');
    const std::vector<xcb_keysym_t> zSymbols = fake->symbolsOf(z);
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    fake->setSymbols(z, std::vector<xcb_keysym_t>(zSymbols.size(), 'j'));
    const std::size_t before = pressed.size();
    EXPECT_TRUE(test::waitUntil(
        [&] {
            fake->chordOnKey({kControlL, kAltL}, z);
            return pressed.size() > before;
        },
        kWaitMs))
        << "the new key does not reach the hot key";
    fake->setSymbols(z, zSymbols);
    EXPECT_TRUE(test::waitUntil([&] { return fake->grabCode(z, ctrlAlt); }, kWaitMs)) << "the old key is still held";
    fake->ungrabCode(z, ctrlAlt);
    EXPECT_FALSE(fake->grabKey('j', ctrlAlt)) << "J itself stays held throughout";
}

TEST_P(InputOnX, AGlobalMonitorSeesButtonsAndMotionWhereThePointerIs) {
    // Inside an xterm: another program's window, where clicks do no harm.
    desktop->launch({"xterm", "-geometry", "80x24+200+150"});
    fake->moveTo(20, 20);
    std::vector<InputEvent> seen;
    const platform::EventMask all = platform::maskOf(EventType::leftMouseDown) |
                                    platform::maskOf(EventType::leftMouseUp) |
                                    platform::maskOf(EventType::rightMouseDown) |
                                    platform::maskOf(EventType::rightMouseUp) |
                                    platform::maskOf(EventType::mouseMoved) |
                                    platform::maskOf(EventType::leftMouseDragged) |
                                    platform::maskOf(EventType::rightMouseDragged);
    auto token = input().addGlobalMonitor(all, [&](const InputEvent& e) { seen.push_back(e); });
    const double start = platform::mainQueue().now();

    struct Step {
        const char* name;
        std::function<void()> act;
        EventType type;
        Point location;
    };
    const Step steps[] = {
        {"move", [&] { fake->moveTo(300, 200); }, EventType::mouseMoved, appKit(300, 200)},
        {"left down", [&] { fake->button(1, true); }, EventType::leftMouseDown, appKit(300, 200)},
        {"left drag", [&] { fake->moveTo(420, 260); }, EventType::leftMouseDragged, appKit(420, 260)},
        {"left up", [&] { fake->button(1, false); }, EventType::leftMouseUp, appKit(420, 260)},
        {"move again", [&] { fake->moveTo(400, 300); }, EventType::mouseMoved, appKit(400, 300)},
        {"right down", [&] { fake->button(3, true); }, EventType::rightMouseDown, appKit(400, 300)},
        {"right drag", [&] { fake->moveTo(410, 310); }, EventType::rightMouseDragged, appKit(410, 310)},
        {"right up", [&] { fake->button(3, false); }, EventType::rightMouseUp, appKit(410, 310)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        seen.clear();
        step.act();
        ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }, kWaitMs)) << "no event";
        EXPECT_EQ(seen.front().type, step.type);
        EXPECT_EQ(seen.front().location, step.location);
        EXPECT_GE(seen.front().timestamp, start);
        EXPECT_LE(seen.front().timestamp, platform::mainQueue().now());
    }

    // Held modifiers come with the events and from the pointer query.
    seen.clear();
    xcb_test_fake_input(probe().connection(), XCB_KEY_PRESS, fake->keycode(kControlL), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    fake->moveTo(500, 500);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }, kWaitMs));
    EXPECT_EQ(seen.front().modifierFlags & platform::modifierFlag::kDeviceIndependentMask,
              platform::modifierFlag::kControl);
    EXPECT_EQ(input().modifierFlags(), platform::modifierFlag::kControl);
    EXPECT_EQ(input().mouseLocation(), appKit(500, 500));
    xcb_test_fake_input(probe().connection(), XCB_KEY_RELEASE, fake->keycode(kControlL), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    fake->sync();
    EXPECT_EQ(input().modifierFlags(), 0u);

    // A removed monitor hears nothing more; one that wants only presses
    // gets no motion (a press after the motion proves the order).
    input().removeMonitor(token);
    std::vector<InputEvent> presses;
    auto only = input().addGlobalMonitor(platform::maskOf(EventType::leftMouseDown),
                                         [&](const InputEvent& e) { presses.push_back(e); });
    seen.clear();
    fake->moveTo(600, 400);
    fake->button(1, true);
    fake->button(1, false);
    ASSERT_TRUE(test::waitUntil([&] { return !presses.empty(); }, kWaitMs));
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses.front().type, EventType::leftMouseDown);
    EXPECT_TRUE(seen.empty());
    input().removeMonitor(only);
}

TEST_P(InputOnX, APressIsHandledWithTheFramesItFoundThoughTheWindowMovedSince) {
    // A window manager may start moving a window at the press, before the
    // press's handlers run: they judge the window as the press found it.
    xcb_window_t term = desktop->launch({"xterm", "-geometry", "80x24+200+150"});
    AXWindowRef window = windowFor(term);
    std::optional<Rect> before;
    {
        // Read as a command reads: the window's facts are kept from then on.
        platform::HeldReads held(platform::accessibility());
        before = window->readFrame();
    }
    ASSERT_TRUE(before);
    std::vector<std::optional<Rect>> seen;
    auto token = input().addGlobalMonitor(platform::maskOf(EventType::leftMouseDown),
                                          [&](const InputEvent&) { seen.push_back(window->readFrame()); });
    // Inside the xterm, where a click does no harm.
    fake->moveTo(300, 250);
    fake->button(1, true);
    // Moved by the window manager while the program has not yet looked.
    const Rect moved(before->minX() + 300, before->minY() + 120, before->width(), before->height());
    probe().moveResize(term, moved);
    const auto deadline = std::chrono::steady_clock::now() + kXTimeout;
    while (probe().outerFrame(term) != moved && std::chrono::steady_clock::now() < deadline) {}
    ASSERT_EQ(probe().outerFrame(term), moved) << "the window manager did not move the xterm";

    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }, kWaitMs)) << "no press";
    EXPECT_EQ(seen.front(), before) << "the press's handler read the frame of after the press";
    // Past the press, reads tell of now.
    EXPECT_EQ(window->readFrame(), moved);
    fake->button(1, false);
    input().removeMonitor(token);
}

TEST_P(InputOnX, MotionIsHeardOnlyWhileAMonitorNeedsIt) {
    auto& x = dynamic_cast<x11::X11Input&>(input());
    fake->moveTo(100, 100);
    std::vector<InputEvent> drags;
    const platform::EventMask dragMask = platform::maskOf(EventType::leftMouseDown) |
                                         platform::maskOf(EventType::leftMouseUp) |
                                         platform::maskOf(EventType::leftMouseDragged);
    auto drag = input().addGlobalMonitor(dragMask, [&](const InputEvent& e) { drags.push_back(e); });
    EXPECT_FALSE(x.hearsMotion()) << "a drag needs no motion while no button is held";

    auto saw = [&](EventType type, Point at) {
        return test::waitUntil(
            [&] {
                return std::any_of(drags.begin(), drags.end(),
                                   [&](const InputEvent& e) { return e.type == type && e.location == at; });
            },
            kWaitMs);
    };
    fake->button(1, true);
    ASSERT_TRUE(saw(EventType::leftMouseDown, appKit(100, 100)));
    EXPECT_TRUE(x.hearsMotion()) << "the held button starts a drag";
    desktop->platform().sync(); // the server has our selection before the motion
    fake->moveTo(150, 160);
    EXPECT_TRUE(saw(EventType::leftMouseDragged, appKit(150, 160)));
    fake->button(1, false);
    ASSERT_TRUE(saw(EventType::leftMouseUp, appKit(150, 160)));
    EXPECT_FALSE(x.hearsMotion()) << "released, motion is not heard again";

    // Hover: the first motion is heard, and the last report is where the
    // pointer rests, however fast it went there.
    std::vector<InputEvent> hover;
    auto hovering = input().addHoverMonitor(0.06, [&](const InputEvent& e) { hover.push_back(e); });
    EXPECT_TRUE(x.hearsMotion());
    desktop->platform().sync(); // motion made before the server has our selection is not heard
    for (int i = 1; i <= 30; ++i) fake->moveTo(200 + 5 * i, 300);
    EXPECT_TRUE(test::waitUntil([&] { return !hover.empty() && hover.back().location == appKit(350, 300); }, kWaitMs))
        << hover.size() << " reports";
    EXPECT_TRUE(test::waitUntil([&] { return x.hearsMotion(); }, kWaitMs)) << "at rest it listens again";
    for (const auto& e : hover) EXPECT_EQ(e.type, EventType::mouseMoved);

    input().removeMonitor(hovering);
    input().removeMonitor(drag);
    EXPECT_FALSE(x.hearsMotion());
}

TEST_P(InputOnX, AKeyTapGetsKeysAndTheirTextAndHoldsTheKeyboardUntilRemoved) {
    std::vector<InputEvent> keys;
    auto tap = input().addKeyTap([&](const InputEvent& e) {
        keys.push_back(e);
        return true;
    });
    ASSERT_TRUE(tap);
    EXPECT_EQ(fake->grabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED) << "the tap holds the keyboard";

    struct Case {
        const char* name;
        std::vector<std::uint32_t> chord;
        int keyCode;
        std::string characters, ignoringModifiers;
        std::uint64_t flags;
    };
    namespace mf = platform::modifierFlag;
    const Case cases[] = {
        {"a", {'a'}, keycode::kA, "a", "a", 0},
        {"Shift+b", {kShiftL, 'b'}, keycode::kB, "B", "B", mf::kShift},
        {"1", {'1'}, keycode::k1, "1", "1", 0},
        {"Shift+1", {kShiftL, '1'}, keycode::k1, "!", "!", mf::kShift},
        {"Control+c", {kControlL, 'c'}, keycode::kC, "", "c", mf::kControl},
        {"Return", {0xff0d}, keycode::kReturn, "\r", "\r", 0},
        {"Escape", {0xff1b}, keycode::kEscape, "\x1b", "\x1b", 0},
        {"BackSpace", {0xff08}, keycode::kDelete, "\x7f", "\x7f", 0},
        {"Left", {0xff51}, keycode::kLeftArrow, "", "", 0},
        {"Right", {0xff53}, keycode::kRightArrow, "", "", 0},
        {"Up", {0xff52}, keycode::kUpArrow, "", "", 0},
        {"Down", {0xff54}, keycode::kDownArrow, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys.clear();
        fake->chord(c.chord);
        // The key's own press and release; modifiers come and go before and after.
        auto has = [&](EventType t, int code) {
            return std::any_of(keys.begin(), keys.end(), [&](auto& e) { return e.type == t && e.keyCode == code; });
        };
        ASSERT_TRUE(test::waitUntil([&] { return has(EventType::keyUp, c.keyCode); }, kWaitMs));
        auto down = std::find_if(keys.begin(), keys.end(),
                                 [&](auto& e) { return e.type == EventType::keyDown && e.keyCode == c.keyCode; });
        ASSERT_NE(down, keys.end());
        EXPECT_EQ(down->characters, c.characters);
        EXPECT_EQ(down->charactersIgnoringModifiers, c.ignoringModifiers);
        EXPECT_EQ(down->modifierFlags, c.flags);
        EXPECT_FALSE(down->isRepeat);
    }

    input().removeTap(*tap);
    desktop->platform().sync();
    EXPECT_EQ(fake->grabKeyboard(), XCB_GRAB_STATUS_SUCCESS) << "released with the last tap";
    // While another program holds the keyboard, no tap can be added.
    EXPECT_FALSE(input().addKeyTap([](const InputEvent&) { return true; }));
    fake->ungrabKeyboard();
}

TEST_P(InputOnX, AKeyTheTapLetsPassStillFiresItsHotKey) {
    ASSERT_TRUE(hotKeys().registerHotKey(keycode::kUpArrow, hk::kControl | hk::kShift, 9));
    int tapped = 0;
    bool swallow = true;
    auto tap = input().addKeyTap([&](const InputEvent& e) {
        if (e.type == EventType::keyDown && e.keyCode == keycode::kUpArrow) ++tapped;
        return swallow;
    });
    ASSERT_TRUE(tap);
    fake->chord({kControlL, kShiftL, 0xff52});
    ASSERT_TRUE(test::waitUntil([&] { return tapped == 1; }, kWaitMs));
    swallow = false;
    fake->chord({kControlL, kShiftL, 0xff52});
    ASSERT_TRUE(pressesReach(1));
    EXPECT_EQ(tapped, 2);
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{9}) << "only the press the tap let pass";
    input().removeTap(*tap);
}

TEST_P(InputOnX, AHotKeyActsOnTheWindowItWasTypedInThoughTheFocusMovedOnBeforeItWasRead) {
    // On a loaded machine a press is read late, together with a focus that
    // moved on to another window after it; and a second key typed there may
    // come in while the first one's handler runs.
    ASSERT_TRUE(hotKeys().registerHotKey(keycode::kJ, hk::kControl | hk::kOption, 7));
    ASSERT_TRUE(hotKeys().registerHotKey(keycode::kK, hk::kControl | hk::kOption, 8));
    const xcb_window_t later = focusedXterm("focused later", "40x10+700+400");
    const xcb_window_t typedIn = focusedXterm("typed in", "40x10+100+100");
    auto isFocused = [&](const AXWindowRef& window, xcb_window_t expected) {
        return window && window->sameElement(*windowFor(expected));
    };
    ASSERT_TRUE(test::waitUntil([&] { return isFocused(AXWindow::focused(), typedIn); }, kWaitMs))
        << "the platform never saw the focus on the xterm typed in";
    std::map<std::uint32_t, AXWindowRef> actedOn;
    hotKeys().setPressHandler([&](std::uint32_t id) {
        if (id == 7) fake->chord({kControlL, kAltL, 'k'});
        actedOn[id] = AXWindow::focused();
    });
    fake->chord({kControlL, kAltL, 'j'});
    probe().activate(later);
    // Spins without the event loop: the platform reads nothing meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + kXTimeout;
    while (probe().activeWindow() != later && std::chrono::steady_clock::now() < deadline) {}
    ASSERT_EQ(probe().activeWindow(), later) << "the window manager did not move the focus";

    ASSERT_TRUE(test::waitUntil([&] { return actedOn.size() == 2; }, kWaitMs)) << "not both presses";
    EXPECT_TRUE(isFocused(actedOn[7], typedIn)) << "the first press acted on the window focused after it";
    EXPECT_TRUE(isFocused(actedOn[8], later)) << "the second press acted on the window focused before it";
    // Past the presses, the focused window is the one focused now.
    EXPECT_TRUE(isFocused(AXWindow::focused(), later));
}

TEST_P(InputOnX, ACombinationTheWindowManagerHoldsCountsAsAFailedHotKey) {
    // Both window managers bind Control+Alt+Left (switch desktop) by default.
    auto& center = HotKeyCenter::shared();
    Shortcut taken{keycode::kLeftArrow, modifier::kControl | modifier::kOption, ""};
    Shortcut free{keycode::kG, modifier::kControl | modifier::kOption, ""};
    int ran = 0;
    center.registerHotKey(taken, "Left Half", [] {});
    center.registerHotKey(free, "Grid", [&] { ++ran; });
    EXPECT_EQ(center.failures(), std::vector<std::string>{"Left Half"});
    EXPECT_EQ(center.registeredCount(), 1u);
    fake->chord({kControlL, kAltL, 'g'});
    EXPECT_TRUE(test::waitUntil([&] { return ran == 1; }, kWaitMs));
    center.unregisterAll();
}

TEST_P(InputOnX, KeyboardEventsAndOtherButtonsReachGlobalOrLocalMonitorsWithTheServersTime) {
    auto& x = dynamic_cast<x11::X11Input&>(input());
    const platform::EventMask mask = platform::maskOf(EventType::flagsChanged) | platform::maskOf(EventType::keyDown) |
                                     platform::maskOf(EventType::otherMouseDown) |
                                     platform::maskOf(EventType::scrollWheel);
    std::vector<InputEvent> global, local;
    EXPECT_FALSE(x.hearsKeys());
    auto g = input().addGlobalMonitor(mask, [&](const InputEvent& e) { global.push_back(e); });
    auto l = input().addLocalMonitor(mask, [&](const InputEvent& e) { local.push_back(e); });
    EXPECT_TRUE(x.hearsKeys()) << "a key-down monitor hears raw key presses";
    namespace mf = platform::modifierFlag;
    // Each event as its type number and its modifier flags: "12 0x40000".
    auto types = [](const std::vector<InputEvent>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) {
            std::ostringstream text;
            text << static_cast<int>(e.type) << " 0x" << std::hex << (e.modifierFlags & mf::kDeviceIndependentMask);
            out.push_back(text.str());
        }
        return out;
    };
    using Seen = std::vector<std::string>;
    const std::string flagsControl = "12 0x40000", flagsNone = "12 0x0", flagsShift = "12 0x20000", keyDown = "10 0x0",
                      keyDownShift = "10 0x20000", other = "25 0x0", scroll = "22 0x0";
    auto settle = [&](std::size_t count) {
        return test::waitUntil([&] { return global.size() + local.size() >= count; }, kWaitMs);
    };

    // Control alone is a modifier change, never a key down; a letter is a
    // key down; both to the global monitors while another program has the
    // keyboard's focus. The server's time of the release 150 ms after the
    // press (XTest delays it) is the events' time, whenever we read them.
    const xcb_keycode_t control = fake->keycode(kControlL);
    xcb_test_fake_input(probe().connection(), XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(probe().connection(), XCB_KEY_RELEASE, control, 150, XCB_WINDOW_NONE, 0, 0, 0);
    fake->sync();
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(types(global), (Seen{flagsControl, flagsNone}));
    EXPECT_NEAR(global[1].timestamp - global[0].timestamp, 0.15, 0.02);
    global.clear();
    fake->chord({'a'});
    fake->chord({kShiftL, 'b'});
    ASSERT_TRUE(settle(4));
    EXPECT_EQ(types(global), (Seen{keyDown, flagsShift, keyDownShift, flagsNone}));
    EXPECT_TRUE(local.empty());

    // The middle button and a notch of the wheel, inside an xterm (on the
    // root the window managers open their menus, which take the keyboard).
    desktop->launch({"xterm", "-geometry", "80x24+200+150"});
    global.clear();
    fake->moveTo(400, 300);
    fake->button(2, true);
    fake->button(2, false);
    fake->button(4, true);
    fake->button(4, false);
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(types(global), (Seen{other, scroll}));

    // Another program holding the keyboard hides nothing from us.
    global.clear();
    ASSERT_EQ(fake->grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    fake->chord({kControlL});
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(types(global), (Seen{flagsControl, flagsNone}));
    fake->ungrabKeyboard();

    // While our key tap holds the keyboard, its changes and keys are ours.
    global.clear();
    auto tap = input().addKeyTap([](const InputEvent&) { return true; });
    ASSERT_TRUE(tap);
    fake->chord({kControlL});
    fake->chord({'c'});
    ASSERT_TRUE(settle(3)) << ::testing::PrintToString(types(local)) << ::testing::PrintToString(types(global));
    EXPECT_EQ(types(local), (Seen{flagsControl, flagsNone, keyDown}));
    EXPECT_TRUE(global.empty());
    input().removeTap(*tap);

    input().removeMonitor(g);
    input().removeMonitor(l);
    EXPECT_FALSE(x.hearsKeys());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, InputOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
