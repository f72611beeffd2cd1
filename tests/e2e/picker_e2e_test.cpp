// The window picker in the halvorin program on a private desktop: three
// xterms, Control+Alt+Left, the picker hot key, typing to filter and Return
// placing the chosen xterm in the other half; Esc closing it untouched. A
// screenshot of the open picker is kept in the build folder.
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/RealProgram.h"

#include <QImage>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


namespace halvorin::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kControlL = 0xffe3, kAltL = 0xffe9, kLeft = 0xff51, kSpace = 0x20, kReturn = 0xff0d,
                        kEscape = 0xff1b;
// The Xvfb screen; openbox here has no panel, so all of it is visible.
const Rect kScreen(0, 0, 1600, 1000);
const Rect kLeftHalf(0, 0, 800, 1000);
const Rect kRightHalf(800, 0, 800, 1000);

// Types ASCII text key by key through XTest.
void type(xcb_connection_t* conn, const std::string& text) {
    for (char c : text) chord(conn, {static_cast<std::uint32_t>(c)});
}

// Tells, without taking part, whether a client holds the keyboard: a grab
// moves the focus away from the focused window with a FocusOut in Grab mode,
// and its end brings it back with a FocusIn in Ungrab mode (X Protocol,
// focus events).
class GrabWatch {
public:
    GrabWatch(const std::string& display, const std::vector<xcb_window_t>& windows) {
        m_conn = xcb_connect(display.c_str(), nullptr);
        const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        for (xcb_window_t w : windows) xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~GrabWatch() { xcb_disconnect(m_conn); }
    GrabWatch(const GrabWatch&) = delete;
    GrabWatch& operator=(const GrabWatch&) = delete;

    // After a round trip, so that every focus event the server sent before now has been read.
    bool grabbed() {
        sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn)) {
            const auto type = e->response_type & 0x7f;
            if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
                const auto mode = reinterpret_cast<xcb_focus_in_event_t*>(e)->mode;
                if (mode == XCB_NOTIFY_MODE_GRAB) m_grabbed = true;
                if (mode == XCB_NOTIFY_MODE_UNGRAB) m_grabbed = false;
            }
            std::free(e);
        }
        return m_grabbed;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    xcb_connection_t* m_conn = nullptr;
    bool m_grabbed = false;
};

class PickerOnX : public DesktopFixture, public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/halvorin-picker.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "config" / "halvorin");
        fs::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
        std::ofstream(dir / "config" / "halvorin" / "settings.json") << "{\"animate\": false}\n";
        std::ofstream(dir / "rc.xml") << kOpenboxRcWithoutBindings;
        start({WindowManagerKind::openbox, false, (dir / "rc.xml").string()});
    }
    void TearDown() override {
        if (HasFailure() && halvorin) std::cerr << "--- halvorin.log\n" << halvorin->log() << "\n";
        halvorin.reset();
        stop(HasFailure());
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void startHalvorin() {
        halvorin = std::make_unique<Program>(std::vector<std::string>{halvorinProgram()},
                                              std::map<std::string, std::string>{
                                                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                  {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                                                  {"DISPLAY", desktop->display()}},
                                              dir / "halvorin.log");
        ASSERT_GT(halvorin->pid(), 0) << "cannot start " << halvorinProgram();
        ASSERT_TRUE(halvorin->waitForLog("halvorin: ready", 20s)) << "halvorin did not get ready";
    }

    // The picker's panel: a shown override-redirect window over `area`.
    std::optional<xcb_window_t> panelOver(const Rect& area) {
        xcb_connection_t* c = probe().connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe().root()), nullptr);
        if (!tree) return std::nullopt;
        std::optional<xcb_window_t> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            if (attrs && geometry && attrs->override_redirect && attrs->map_state == XCB_MAP_STATE_VIEWABLE &&
                Rect(geometry->x, geometry->y, geometry->width, geometry->height) == area)
                found = children[i];
            std::free(attrs);
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }
    // Waits until the picker over the right half is shown and holds the
    // keyboard (keys typed before that would go to the focused xterm).
    ::testing::AssertionResult pickerOpens(GrabWatch& grab) {
        if (!probe().waitFor([&] { return panelOver(kRightHalf).has_value(); }, kXTimeout))
            return ::testing::AssertionFailure() << "no picker over the right half\n" << probe().describe();
        if (!test::waitUntil([&] { return grab.grabbed(); }, 5000))
            return ::testing::AssertionFailure() << "the open picker does not hold the keyboard";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pickerCloses(GrabWatch& grab) {
        if (!probe().waitFor([&] { return !panelOver(kRightHalf); }, kXTimeout))
            return ::testing::AssertionFailure() << "the picker stays";
        if (!test::waitUntil([&] { return !grab.grabbed(); }, 5000))
            return ::testing::AssertionFailure() << "the keyboard stays held";
        return ::testing::AssertionSuccess();
    }
    void screenshot(const QString& name) {
        xcb_connection_t* c = probe().connection();
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, probe().root(), 0, 0, static_cast<std::uint16_t>(kScreen.width()),
                          static_cast<std::uint16_t>(kScreen.height()), ~0u),
            nullptr);
        ASSERT_TRUE(image);
        QImage shot(xcb_get_image_data(image), static_cast<int>(kScreen.width()), static_cast<int>(kScreen.height()),
                    QImage::Format_RGB32);
        fs::create_directories(HALVORIN_RENDER_DIR);
        EXPECT_TRUE(shot.copy().save(QString(HALVORIN_RENDER_DIR) + "/" + name));
        std::free(image);
    }
    // What the screen shows in `area`, as raw pixels.
    std::string pixels(const Rect& area) {
        xcb_connection_t* c = probe().connection();
        auto* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, probe().root(), static_cast<std::int16_t>(area.minX()),
                          static_cast<std::int16_t>(area.minY()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u),
            nullptr);
        if (!image) return {};
        std::string out(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                        static_cast<std::size_t>(xcb_get_image_data_length(image)));
        std::free(image);
        return out;
    }
    // Waits (up to 3 s, for the screenshot only) until what `area` shows
    // stays the same over several frames: the picker's fades and springs
    // have come to rest.
    void settle(const Rect& area) {
        std::string last;
        int same = 0;
        test::waitUntil(
            [&] {
                std::string now = pixels(area);
                same = now == last ? same + 1 : 0;
                last = std::move(now);
                return same >= 25;
            },
            3000);
    }
    std::optional<Rect> frameOf(xcb_window_t w) { return probe().outerFrame(w); }
    // Within an xterm's resize increments of `tile`: the origin exact, the
    // size no larger and short by less than a character cell.
    bool within(xcb_window_t w, const Rect& tile) {
        auto f = frameOf(w);
        return f && f->minX() == tile.minX() && f->minY() == tile.minY() && f->width() <= tile.width() &&
               f->width() > tile.width() - 24 && f->height() <= tile.height() && f->height() > tile.height() - 24;
    }

    fs::path dir;
    std::unique_ptr<Program> halvorin;
};

TEST_F(PickerOnX, ThePickerHotKeyFillsTheOtherHalfWithTheXtermTypedFor) {
    ASSERT_NO_FATAL_FAILURE(startHalvorin());
    // Charlie first, so that it is the last card until the query finds it.
    xcb_window_t charlie = desktop->launch({"xterm", "-T", "charlie", "-geometry", "60x20+900+500"});
    xcb_window_t bravo = desktop->launch({"xterm", "-T", "bravo", "-geometry", "60x20+700+300"});
    xcb_window_t alpha = desktop->launch({"xterm", "-T", "alpha", "-geometry", "60x20+100+100"});
    for (xcb_window_t w : {alpha, bravo, charlie}) probe().watch(w);
    probe().activate(alpha);
    ASSERT_TRUE(probe().waitFor([&] { return probe().activeWindow() == alpha; }, kXTimeout));
    const auto bravoBefore = frameOf(bravo);

    chord(probe().connection(), {kControlL, kAltL, kLeft});
    ASSERT_TRUE(probe().waitFor([&] { return within(alpha, kLeftHalf); }, kXTimeout)) << *frameOf(alpha);

    // Esc closes the picker and gives the keyboard back; nothing moves.
    GrabWatch grab(desktop->display(), {alpha, bravo, charlie});
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));
    chord(probe().connection(), {kEscape});
    EXPECT_TRUE(pickerCloses(grab));
    EXPECT_EQ(frameOf(bravo), bravoBefore);

    // Typing filters the cards; Return places the one left in the right half.
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));
    settle(kRightHalf);
    type(probe().connection(), "char");
    settle(kRightHalf);
    screenshot("picker_e2e.png");
    chord(probe().connection(), {kReturn});
    EXPECT_TRUE(probe().waitFor([&] { return within(charlie, kRightHalf); }, kXTimeout)) << *frameOf(charlie);
    EXPECT_TRUE(pickerCloses(grab)) << "after the pick";
    EXPECT_EQ(frameOf(bravo), bravoBefore) << "the other xterms stay where they are";
    EXPECT_TRUE(within(alpha, kLeftHalf));
    EXPECT_EQ(probe().activeWindow(), charlie) << "the picked xterm is activated";
    screenshot("picker_e2e_placed.png");
    ASSERT_TRUE(halvorin->running()) << "halvorin exited early";
}

} // namespace
} // namespace halvorin::e2e
