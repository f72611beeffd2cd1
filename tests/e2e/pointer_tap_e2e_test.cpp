// The X11 pointer tap: a Control+Super press is either taken (the window
// under the pointer sees nothing of the gesture) or replayed (it sees the
// click as if nobody had looked), the pointer never stays frozen, and a
// combination another program holds leaves the tap refused. Driven by XTest
// from the probe's connection, over a window of a client connection of the
// test's own that records the button events it receives.
#include "e2e/support/DesktopFixture.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace halvorin::e2e {
namespace {

using platform::EventType;
using platform::InputEvent;
namespace flag = platform::modifierFlag;

constexpr std::uint32_t kControlL = 0xffe3, kSuperL = 0xffeb, kShiftL = 0xffe1, kCapsLock = 0xffe5;
constexpr int kWaitMs = 5000;
constexpr std::uint64_t kControlCommand = flag::kControl | flag::kCommand;

// Another program: one plain window that records the presses and releases
// it receives.
class Client {
public:
    Client(const std::string& display, const Rect& frame) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_window = xcb_generate_id(m_conn);
        // Override-redirect: the window stays exactly where it is put, so
        // the clicks land on it whatever the window manager does.
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, root, static_cast<std::int16_t>(frame.minX()),
                          static_cast<std::int16_t>(frame.minY()), static_cast<std::uint16_t>(frame.width()),
                          static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_conn, m_window);
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    ~Client() { xcb_disconnect(m_conn); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // "press 1", "release 1", … received since the last clear().
    const std::vector<std::string>& received() {
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const std::uint8_t type = e->response_type & 0x7f;
            const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
            if (type == XCB_BUTTON_PRESS) m_received.push_back("press " + std::to_string(b->detail));
            if (type == XCB_BUTTON_RELEASE) m_received.push_back("release " + std::to_string(b->detail));
            std::free(e);
        }
        return m_received;
    }
    void clear() {
        received();
        m_received.clear();
    }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    std::vector<std::string> m_received;
};

class PointerTapOnX : public WithEachWindowManager {
protected:
    void SetUp() override {
        WithEachWindowManager::SetUp();
        if (HasFatalFailure()) return;
        m_symbols = xcb_key_symbols_alloc(probe().connection());
        client = std::make_unique<Client>(desktop->display(), Rect(200, 200, 400, 300));
        probe().sync();
    }
    void TearDown() override {
        client.reset();
        if (m_symbols) xcb_key_symbols_free(m_symbols);
        WithEachWindowManager::TearDown();
    }
    platform::PointerTap& tap() { return platform::current().pointerTap(); }

    void key(std::uint32_t keysym, bool press) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        ASSERT_TRUE(codes && codes[0]) << "no key types " << std::hex << keysym;
        xcb_test_fake_input(probe().connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        std::free(codes);
        probe().sync();
    }
    void keys(const std::vector<std::uint32_t>& syms, bool press) {
        for (auto s : syms) key(s, press);
    }
    void moveTo(int x, int y) {
        xcb_test_fake_input(probe().connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe().root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        probe().sync();
    }
    void button(std::uint8_t b, bool press) {
        xcb_test_fake_input(probe().connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, b, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        probe().sync();
    }
    // Whether the pointer is thawed: a pointer query answers with the
    // pointer where XTest last put it only once queued motion is processed.
    bool pointerAt(int x, int y) {
        auto* reply = xcb_query_pointer_reply(probe().connection(),
                                              xcb_query_pointer(probe().connection(), probe().root()), nullptr);
        const bool at = reply && reply->root_x == x && reply->root_y == y;
        std::free(reply);
        return at;
    }
    static Point appKit(int x, int y) { return {double(x), double(1000 - y)}; }

    std::unique_ptr<Client> client;
    xcb_key_symbols_t* m_symbols = nullptr;
};

TEST_P(PointerTapOnX, ATakenGestureNeverReachesTheWindowBeneath) {
    std::vector<InputEvent> tapped, monitored;
    auto token = tap().addButtonTap(kControlCommand, [&](const InputEvent& e) {
        tapped.push_back(e);
        return true;
    });
    ASSERT_TRUE(token);
    const platform::EventMask drags = platform::maskOf(EventType::leftMouseDown) |
                                      platform::maskOf(EventType::leftMouseUp) |
                                      platform::maskOf(EventType::leftMouseDragged);
    auto monitor = platform::current().input().addGlobalMonitor(drags,
                                                                [&](const InputEvent& e) { monitored.push_back(e); });

    moveTo(300, 300);
    keys({kControlL, kSuperL}, true);
    button(1, true);
    ASSERT_TRUE(test::waitUntil([&] { return !tapped.empty(); }, kWaitMs));
    EXPECT_EQ(tapped.front().type, EventType::leftMouseDown);
    EXPECT_EQ(tapped.front().location, appKit(300, 300));
    EXPECT_EQ(tapped.front().modifierFlags, kControlCommand);
    // Releasing the keys keeps the gesture going.
    keys({kSuperL, kControlL}, false);
    moveTo(340, 320);
    EXPECT_TRUE(test::waitUntil([&] { return pointerAt(340, 320); }, kWaitMs)) << "the pointer moves on";
    EXPECT_TRUE(test::waitUntil([&] { return tapped.back().type == EventType::leftMouseDragged; }, kWaitMs));
    EXPECT_EQ(tapped.back().location, appKit(340, 320));
    button(1, false);
    ASSERT_TRUE(test::waitUntil([&] { return tapped.back().type == EventType::leftMouseUp; }, kWaitMs));
    EXPECT_FALSE(tap().holdsGesture());
    EXPECT_TRUE(client->received().empty()) << "the window saw nothing";
    client->clear();
    // Let the raw events arrive; none of the gesture's drags or release is
    // reported as global.
    desktop->platform().sync();
    test::waitUntil([] { return false; }, 100);
    for (const auto& e : monitored) EXPECT_EQ(e.type, EventType::leftMouseDown) << "a drag or release leaked";

    // A plain click afterwards is the window's, and the monitors'.
    monitored.clear();
    button(1, true);
    button(1, false);
    EXPECT_TRUE(test::waitUntil([&] { return monitored.size() == 2; }, kWaitMs));
    EXPECT_TRUE(test::waitUntil([&] { return client->received().size() == 2; }, kWaitMs));
    EXPECT_EQ(client->received(), (std::vector<std::string>{"press 1", "release 1"}));
    platform::current().input().removeMonitor(monitor);
    tap().removeButtonTap(*token);
}

// A second gesture begun before the program has read the end of the first
// (a loaded machine, a quick hand) starts after that end: the handler never
// sees the first release arrive in the middle of the second gesture.
TEST_P(PointerTapOnX, QuickGesturesReachTheHandlerInTheirOrder) {
    std::vector<EventType> tapped;
    auto token = tap().addButtonTap(kControlCommand, [&](const InputEvent& e) {
        tapped.push_back(e.type);
        return true;
    });
    ASSERT_TRUE(token);
    moveTo(300, 300);
    keys({kControlL, kSuperL}, true);
    button(3, true);
    // Once the press is answered, the server sends on at once; nothing of
    // the program runs between what follows, since the test thread is its
    // main thread: every event waits until the wait below.
    ASSERT_TRUE(test::waitUntil([&] { return tap().holdsGesture(); }, kWaitMs));
    moveTo(320, 310);
    button(3, false);
    button(3, true);
    moveTo(330, 320);
    button(3, false);
    keys({kSuperL, kControlL}, false);
    const std::vector<EventType> expected{EventType::rightMouseDown,    EventType::rightMouseDragged,
                                          EventType::rightMouseUp,      EventType::rightMouseDown,
                                          EventType::rightMouseDragged, EventType::rightMouseUp};
    EXPECT_TRUE(test::waitUntil([&] { return tapped.size() >= expected.size(); }, kWaitMs));
    EXPECT_EQ(tapped, expected);
    EXPECT_FALSE(tap().holdsGesture());
    EXPECT_TRUE(client->received().empty()) << "the window saw nothing";
    tap().removeButtonTap(*token);
}

TEST_P(PointerTapOnX, APressLetThroughReachesTheWindowAsIfNobodyLooked) {
    int asked = 0;
    auto token = tap().addButtonTap(kControlCommand, [&](const InputEvent&) {
        ++asked;
        return false;
    });
    ASSERT_TRUE(token);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keys;
        std::uint8_t button;
        int asked; // the tap is asked about the press
    };
    const Case cases[] = {
        {"Control+Super left", {kControlL, kSuperL}, 1, 1},
        {"Control+Super right", {kControlL, kSuperL}, 3, 1},
        {"Control+Super+Shift left", {kControlL, kSuperL, kShiftL}, 1, 0},
        {"Control left", {kControlL}, 1, 0},
    };
    moveTo(400, 350);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked = 0;
        client->clear();
        keys(c.keys, true);
        button(c.button, true);
        button(c.button, false);
        keys(c.keys, false);
        const std::vector<std::string> click{"press " + std::to_string(c.button),
                                             "release " + std::to_string(c.button)};
        EXPECT_TRUE(test::waitUntil([&] { return client->received().size() >= 2; }, kWaitMs));
        EXPECT_EQ(client->received(), click);
        EXPECT_EQ(asked, c.asked);
        EXPECT_FALSE(tap().holdsGesture());
    }

    // With Caps Lock on, the combination is still the tap's.
    key(kCapsLock, true);
    key(kCapsLock, false);
    asked = 0;
    client->clear();
    keys({kControlL, kSuperL}, true);
    button(1, true);
    button(1, false);
    keys({kSuperL, kControlL}, false);
    EXPECT_TRUE(test::waitUntil([&] { return client->received().size() == 2; }, kWaitMs));
    EXPECT_EQ(asked, 1);
    key(kCapsLock, true);
    key(kCapsLock, false);
    tap().removeButtonTap(*token);
}

TEST_P(PointerTapOnX, ACombinationAnotherProgramHoldsRefusesTheTap) {
    xcb_connection_t* c = probe().connection();
    const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK;
    auto* error = xcb_request_check(c, xcb_grab_button_checked(c, 0, probe().root(), XCB_EVENT_MASK_BUTTON_PRESS,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                               XCB_WINDOW_NONE, XCB_CURSOR_NONE, 3, mods));
    ASSERT_EQ(error, nullptr);
    EXPECT_FALSE(tap().addButtonTap(kControlCommand, [](const InputEvent&) { return true; }));
    desktop->platform().sync(); // the server has our ungrabs before the probe asks
    // What the refused tap did get was given back: the other program can
    // take the plain variant too.
    error = xcb_request_check(c, xcb_grab_button_checked(c, 0, probe().root(), XCB_EVENT_MASK_BUTTON_PRESS,
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                                                         XCB_CURSOR_NONE, 1, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    xcb_ungrab_button(c, 3, probe().root(), mods);
    xcb_ungrab_button(c, 1, probe().root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4);
    probe().sync();
    auto token = tap().addButtonTap(kControlCommand, [](const InputEvent&) { return true; });
    EXPECT_TRUE(token) << "free again";

    // A tap removed in the middle of its gesture lets the pointer go.
    moveTo(300, 300);
    keys({kControlL, kSuperL}, true);
    button(1, true);
    ASSERT_TRUE(test::waitUntil([&] { return tap().holdsGesture(); }, kWaitMs));
    tap().removeButtonTap(*token);
    EXPECT_FALSE(tap().holdsGesture());
    button(1, false);
    keys({kSuperL, kControlL}, false);
    client->clear();
    button(1, true);
    button(1, false);
    EXPECT_TRUE(test::waitUntil([&] { return client->received().size() == 2; }, kWaitMs)) << "not grabbed any more";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PointerTapOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
