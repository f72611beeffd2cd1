// Control+Super drags and linked resizing in the halvorin program, with XTest
// under each window manager: Control+Super with the left button moves an
// xterm from anywhere inside it and with the right button resizes it, the
// xterm seeing none of it; a Control+Super click over the desktop reaches
// the desktop; and dragging the border two xterms share with the mouse moves
// the neighbour's edge along. Screenshots go to the build folder.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/Screenshot.h"
#include "e2e/support/Tiles.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace halvorin::e2e {
namespace {

constexpr std::uint32_t kControlL = 0xffe3, kSuperL = 0xffeb;
// Pointer steps small enough for a window manager to keep up with.
constexpr int kStep = 6;
// More than one character cell of an xterm in its default font.
constexpr double kCell = 16;

// Where a file manager would draw the desktop's icons: a desktop-typed
// window over the whole screen, of its own connection, that records the
// presses it receives.
class DesktopClient {
public:
    explicit DesktopClient(const std::string& display) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_window = xcb_generate_id(m_conn);
        const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1600, 1000, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        auto atom = [&](const char* name) {
            auto* r = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, std::strlen(name), name), nullptr);
            xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(r);
            return a;
        };
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
        xcb_map_window(m_conn, m_window);
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    ~DesktopClient() { xcb_disconnect(m_conn); }
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;
    xcb_window_t window() const { return m_window; }

    int presses() {
        std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) ++m_presses;
            std::free(e);
        }
        return m_presses;
    }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    int m_presses = 0;
};

class ModifierDragOnX : public DesktopFixture, public ::testing::TestWithParam<WindowManagerKind> {
protected:
    void SetUp() override {
        start({GetParam(), false});
        if (desktop) m_symbols = xcb_key_symbols_alloc(probe().connection());
    }
    void TearDown() override {
        if (HasFailure() && desktop) std::cerr << "--- windows\n" << probe().describe() << "\n";
        if (desktop) {
            if (m_held) button(m_held, false);
            keys(false);
        }
        if (m_symbols) xcb_key_symbols_free(m_symbols);
        stop(HasFailure());
    }

    xcb_window_t openXterm(const std::string& title, const std::string& geometry) {
        xcb_window_t w = desktop->launch({"xterm", "-T", title, "-geometry", geometry});
        probe().watch(w);
        return w;
    }

    // --- Keyboard and pointer through XTest on the probe's connection.
    void keys(bool press) {
        std::vector<std::uint32_t> syms{kControlL, kSuperL};
        if (!press) syms = {kSuperL, kControlL};
        for (auto sym : syms) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, sym);
            if (codes && codes[0])
                xcb_test_fake_input(probe().connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0],
                                    XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            std::free(codes);
        }
        probe().sync();
    }
    void control(bool press) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, kControlL);
        xcb_test_fake_input(probe().connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        std::free(codes);
        probe().sync();
    }
    void moveTo(double x, double y) {
        xcb_test_fake_input(probe().connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe().root(),
                            static_cast<std::int16_t>(std::lround(x)), static_cast<std::int16_t>(std::lround(y)), 0);
        probe().sync();
        m_pointer = {x, y};
    }
    void button(std::uint8_t b, bool press) {
        xcb_test_fake_input(probe().connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, b, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
        probe().sync();
        m_held = press ? b : 0;
    }
    // Moves the pointer to `to` in small steps, each once `settled` holds
    // (or after a short wait), as a hand gives a window manager time.
    void glideTo(Point to, const std::function<bool()>& settled = nullptr) {
        const double dx = to.x - m_pointer.x, dy = to.y - m_pointer.y;
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / kStep)));
        const Point from = m_pointer;
        for (int i = 1; i <= steps; ++i) {
            moveTo(from.x + dx * i / steps, from.y + dy * i / steps);
            probe().waitFor(
                settled ? settled : [] { return false; }, std::chrono::milliseconds(settled ? 500 : 15));
        }
    }
    // Whether the xterm has popped up one of its menus (Control with a
    // button does that in an xterm): the sign that it received the press.
    std::size_t overlayCount() { return probe().overlays().size(); }

    void screenshot(const std::string& what) {
        settleScreen(probe(), kScreen);
        EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, what + "_" + nameOf(GetParam()) + ".png"));
    }

    Point m_pointer;
    std::uint8_t m_held = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

TEST_P(ModifierDragOnX, ControlSuperLeftDragMovesAnXtermThatSeesNoneOfIt) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t term = openXterm("moved", "80x24+300+200");
    const auto start = probe().outerFrame(term);
    ASSERT_TRUE(start);
    const std::size_t overlays = overlayCount();

    // First, that the xterm would show it: Control with the left button
    // pops up its main menu, which goes with the release.
    moveTo(start->midX(), start->midY());
    control(true);
    button(1, true);
    EXPECT_TRUE(probe().waitFor([&] { return overlayCount() > overlays; }, kXTimeout)) << "no xterm menu";
    button(1, false);
    control(false);
    ASSERT_TRUE(probe().waitFor([&] { return overlayCount() == overlays; }, kXTimeout));

    // Control+Super: the xterm moves with the pointer, grabbed well off its
    // title bar, and pops up nothing.
    moveTo(start->minX() + 40, start->maxY() - 30);
    keys(true);
    button(1, true);
    const Point travel{220, 140};
    glideTo({m_pointer.x + travel.x, m_pointer.y + travel.y});
    const Rect expected(start->minX() + travel.x, start->minY() + travel.y, start->width(), start->height());
    EXPECT_TRUE(frameBecomes(term, expected));
    EXPECT_EQ(overlayCount(), overlays) << "the xterm received the press";
    screenshot("modifier_drag_move");
    button(1, false);
    keys(false);
    EXPECT_EQ(overlayCount(), overlays);
    EXPECT_EQ(probe().activeWindow(), term) << "the press activated it";

    // The pointer is free again: a plain press and release do what they always do.
    control(true);
    button(1, true);
    EXPECT_TRUE(probe().waitFor([&] { return overlayCount() > overlays; }, kXTimeout)) << "the xterm hears clicks";
    button(1, false);
    control(false);
}

TEST_P(ModifierDragOnX, ControlSuperRightDragResizesFromTheNearestCorner) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t term = openXterm("resized", "80x24+300+200");
    const auto start = probe().outerFrame(term);
    ASSERT_TRUE(start);
    const std::size_t overlays = overlayCount();

    // The lower right quarter: the top left corner stays.
    moveTo(start->maxX() - 60, start->maxY() - 50);
    keys(true);
    button(3, true);
    glideTo({m_pointer.x + 150, m_pointer.y + 90});
    // An xterm sizes in whole character cells: the last step's frame comes
    // short of it by less than a cell, and every step before it asked for a
    // glide step (a cell's width) less. Only the frame of the last step
    // will do: the next gesture starts from where this one ended.
    const Size cell = resizeIncrement(probe().connection(), term);
    auto near = [](double length, double asked, double step) { return length > asked - step && length <= asked; };
    std::optional<Rect> now;
    auto grown = [&] {
        now = probe().outerFrame(term);
        return now && now->origin == start->origin && near(now->width(), start->width() + 150, cell.width) &&
               near(now->height(), start->height() + 90, cell.height);
    };
    EXPECT_TRUE(probe().waitFor(grown, kXTimeout))
        << "from " << *start << " to " << *now << " (cells " << cell.width << "x" << cell.height << ")";
    button(3, false);
    keys(false);
    EXPECT_EQ(overlayCount(), overlays) << "the xterm received the press";

    // The upper left quarter: the bottom right corner stays.
    const auto mid = probe().outerFrame(term);
    ASSERT_TRUE(mid);
    moveTo(mid->minX() + 40, mid->minY() + 40);
    keys(true);
    button(3, true);
    glideTo({m_pointer.x + 100, m_pointer.y + 60});
    auto shrunk = [&] {
        auto now = probe().outerFrame(term);
        // The xterm keeps whole character cells: the window manager may
        // take the remainder of a cell off the far side.
        return now && std::abs(now->maxX() - mid->maxX()) < kCell && std::abs(now->maxY() - mid->maxY()) < kCell &&
               now->width() < mid->width() - 70 && now->height() < mid->height() - 30;
    };
    EXPECT_TRUE(probe().waitFor(shrunk, kXTimeout)) << "from " << *mid << " to " << *probe().outerFrame(term);
    screenshot("modifier_drag_resize");
    button(3, false);
    keys(false);
    EXPECT_EQ(overlayCount(), overlays);
}

TEST_P(ModifierDragOnX, AControlSuperClickOverTheDesktopReachesIt) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    DesktopClient files(desktop->display());
    probe().sync();
    openXterm("beside", "80x24+300+200");
    moveTo(1400, 900);
    keys(true);
    button(1, true);
    button(1, false);
    button(3, true);
    button(3, false);
    keys(false);
    EXPECT_TRUE(probe().waitFor([&] { return files.presses() == 2; }, kXTimeout))
        << "the desktop received " << files.presses() << " presses";
    // Nothing stays frozen: the pointer goes where it is sent.
    moveTo(100, 100);
    auto* reply = xcb_query_pointer_reply(probe().connection(), xcb_query_pointer(probe().connection(), probe().root()),
                                          nullptr);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->root_x, 100);
    std::free(reply);
}

TEST_P(ModifierDragOnX, DraggingASharedBorderMovesTheNeighboursEdgeAlong) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    xcb_window_t left = openXterm("left", "80x24+0+100");
    xcb_window_t right = openXterm("right", "80x24+700+100");
    // Side by side, touching.
    const auto l = probe().outerFrame(left);
    const auto r = probe().outerFrame(right);
    ASSERT_TRUE(l && r);
    probe().moveResize(right, Rect(l->maxX(), l->minY(), r->width(), l->height()));
    ASSERT_TRUE(probe().waitFor([&] { return probe().outerFrame(right)->minX() == l->maxX(); }, kXTimeout));
    const auto rightStart = probe().outerFrame(right);

    // The left xterm's right border, half-way down, pulled 90 to the right.
    moveTo(l->maxX() - 1, l->midY());
    button(1, true);
    glideTo({m_pointer.x + 90, m_pointer.y}, [&] { return probe().outerFrame(left)->maxX() >= m_pointer.x; });
    auto seamFollows = [&] {
        auto a = probe().outerFrame(left);
        auto b = probe().outerFrame(right);
        return a && b && a->maxX() > l->maxX() + 40 && std::abs(b->minX() - a->maxX()) <= 1;
    };
    EXPECT_TRUE(probe().waitFor(seamFollows, kXTimeout))
        << "left " << *probe().outerFrame(left) << ", right " << *probe().outerFrame(right);
    screenshot("linked_resize");
    button(1, false);
    EXPECT_TRUE(probe().waitFor(seamFollows, kXTimeout));
    auto b = probe().outerFrame(right);
    ASSERT_TRUE(b);
    // Its far edge stays, as far as its character cells allow.
    EXPECT_NEAR(b->maxX(), rightStart->maxX(), 12);
    EXPECT_EQ(b->minY(), rightStart->minY());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ModifierDragOnX,
                         ::testing::Values(WindowManagerKind::openbox, WindowManagerKind::xfwm4), windowManagerName);

} // namespace
} // namespace halvorin::e2e
