// The window picker in the halvorin program on a private desktop: three
// xterms, Control+Alt+Left, the picker hot key, typing to filter and Return
// placing the chosen xterm in the other half; Esc closing it untouched. A
// screenshot of the open picker is kept in the build folder. Search typed
// in other keyboard layouts finds a window by a title in that script. A
// screen reader on the accessibility bus finds the open picker's field
// focused and its cards, and hears the focus and each new selection.
#include "e2e/support/AtSpi.h"
#include "e2e/support/DesktopFixture.h"
#include "e2e/support/GrabWatch.h"
#include "e2e/support/Screenshot.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace halvorin::e2e {
namespace {

using namespace keysym;

class PickerOnX : public WithoutWindowManagerKeys {
protected:
    // The picker's panel: a shown override-redirect window over `area`.
    std::optional<xcb_window_t> panelOver(const Rect& area) {
        for (const auto& overlay : probe().overlays())
            if (overlay.frame == area) return overlay.window;
        return std::nullopt;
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
    void screenshot(const std::string& name) {
        EXPECT_TRUE(saveScreenshot(probe(), kScreen, HALVORIN_RENDER_DIR, name));
    }
    std::optional<Rect> frameOf(xcb_window_t w) { return probe().outerFrame(w); }
    // Within an xterm's resize increments of `tile`: the origin exact, the
    // size no larger and short by less than a character cell.
    bool within(xcb_window_t w, const Rect& tile) {
        auto f = frameOf(w);
        return f && f->minX() == tile.minX() && f->minY() == tile.minY() && f->width() <= tile.width() &&
               f->width() > tile.width() - 24 && f->height() <= tile.height() && f->height() > tile.height() - 24;
    }
};

TEST_F(PickerOnX, ThePickerHotKeyFillsTheOtherHalfWithTheXtermTypedFor) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Charlie first, so that it is the last card until the query finds it.
    xcb_window_t charlie = desktop->launch({"xterm", "-T", "charlie", "-geometry", "60x20+900+500"});
    xcb_window_t bravo = desktop->launch({"xterm", "-T", "bravo", "-geometry", "60x20+700+300"});
    xcb_window_t alpha = desktop->launch({"xterm", "-T", "alpha", "-geometry", "60x20+100+100"});
    for (xcb_window_t w : {bravo, charlie}) probe().watch(w);
    ASSERT_TRUE(focus(alpha));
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
    settleScreen(probe(), kRightHalf);
    type(probe().connection(), "char");
    settleScreen(probe(), kRightHalf);
    screenshot("picker_e2e.png");
    chord(probe().connection(), {kReturn});
    EXPECT_TRUE(probe().waitFor([&] { return within(charlie, kRightHalf); }, kXTimeout)) << *frameOf(charlie);
    EXPECT_TRUE(pickerCloses(grab)) << "after the pick";
    EXPECT_EQ(frameOf(bravo), bravoBefore) << "the other xterms stay where they are";
    EXPECT_TRUE(within(alpha, kLeftHalf));
    EXPECT_EQ(probe().activeWindow(), charlie) << "the picked xterm is activated";
    screenshot("picker_e2e_placed.png");
}

// A window titled in another script, found by typing in that script's
// layout: the keys by their place on the keyboard (evdev key codes), the
// layout set as a user sets it, the second group reached by its toggle key.
TEST_F(PickerOnX, SearchTypedInTheKeyboardsLayoutFindsTitlesInItsScript) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    constexpr xcb_keycode_t kCapsLock = 66, kRightAlt = 108;
    struct Case {
        std::string name;
        std::vector<std::string> layout;
        std::vector<xcb_keycode_t> toggle; // pressed once after the layout is set
        std::vector<std::vector<xcb_keycode_t>> keys;
        std::string title, decoy; // the decoy is what a wrong reading would find
    };
    const Case cases[] = {
        // ж, у, к: the keys of ";", "e" and "r".
        {"ru", {"ru"}, {}, {{47}, {26}, {27}}, "жук", ";er"},
        {"us-ru", {"-layout", "us,ru", "-option", "grp:caps_toggle"}, {kCapsLock}, {{47}, {26}, {27}}, "жук", ";er"},
        // AltGr+E types the euro sign.
        {"de", {"de"}, {}, {{kRightAlt, 26}}, "Kurs €", "Kurs e"},
        // α, λ, φ: the keys of "a", "l" and "f".
        {"gr", {"gr"}, {}, {{38}, {46}, {41}}, "αλφα", "alf"},
    };
    const xcb_window_t base = focusedPlainWindow(Rect(100, 100, 400, 300));
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    ASSERT_TRUE(frameBecomes(base, kLeftHalf));
    const auto setxkbmap = [&](const std::vector<std::string>& args) {
        ChildProcess::Options options;
        options.argv = {"setxkbmap", "-option", ""};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.env = {{"DISPLAY", desktop->display()}};
        options.logPath = (program->folder() / "setxkbmap.log").string();
        ChildProcess run(options);
        return run.waitExit(kXTimeout) == 0;
    };
    const auto titled = [&](const std::string& title, const Rect& frame) {
        const xcb_window_t w = probe().createWindow(frame, static_cast<std::uint32_t>(::getpid()), Size{50, 50});
        xcb_change_property(probe().connection(), XCB_PROP_MODE_REPLACE, w, probe().atom("_NET_WM_NAME"),
                            probe().atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()), title.data());
        probe().watch(w);
        // The window manager focuses a new window once it manages it, which
        // may come after the window shows: until it has, focusing the base
        // window could find it still active and return before the new one
        // takes the focus from it.
        EXPECT_TRUE(probe().waitFor(
            [&] { return probe().wmState(w) == 1u && probe().viewable(w) && probe().activeWindow() == w; }, kXTimeout));
        return w;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.title);
        ASSERT_TRUE(setxkbmap(c.layout)) << readFile(program->folder() / "setxkbmap.log");
        if (!c.toggle.empty()) pressKeys(probe().connection(), c.toggle);
        // The target first, so that it is the last card until the query finds it.
        const xcb_window_t target = titled(c.title, Rect(900, 500, 300, 200));
        const xcb_window_t decoy = titled(c.decoy, Rect(700, 300, 300, 200));
        ASSERT_TRUE(focus(base));
        GrabWatch grab(desktop->display(), {base, target, decoy});
        chord(probe().connection(), {kControlL, kAltL, kSpace});
        ASSERT_TRUE(pickerOpens(grab));
        for (const auto& key : c.keys) pressKeys(probe().connection(), key);
        settleScreen(probe(), kRightHalf);
        screenshot("picker_e2e_" + c.name + ".png");
        chord(probe().connection(), {kReturn});
        EXPECT_TRUE(frameBecomes(target, kRightHalf)) << program->log();
        EXPECT_TRUE(pickerCloses(grab));
        if (!c.toggle.empty()) pressKeys(probe().connection(), c.toggle);
        // The next case starts from the snapped window alone, in front.
        ASSERT_TRUE(focus(base));
        probe().destroy(target);
        probe().destroy(decoy);
        ASSERT_TRUE(probe().waitFor([&] { return !probe().exists(target) && !probe().exists(decoy); }, kXTimeout));
    }
}

// The picker as a screen reader meets it: Qt's bridge on, and a monitor of
// the events the program sends on the accessibility bus.
class PickerOnTheAccessibilityBus : public PickerOnX {
protected:
    void SetUp() override {
        ::setenv(kQtAccessibilityOn, "1", 1);
        PickerOnX::SetUp();
        if (HasFatalFailure()) return;
        try {
            atspi = std::make_unique<AtSpi>(desktop->programEnvironment().at("DBUS_SESSION_BUS_ADDRESS").value_or(""));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        // Programs send only the events a client listens for, as they learn
        // when their bridge starts.
        ASSERT_TRUE(atspi->listenFor("focus:"));
        ASSERT_TRUE(atspi->listenFor("object:state-changed:"));
        program = std::make_unique<RealProgram>(*desktop);
        ChildProcess::Options options;
        options.argv = {"dbus-monitor", "--address", atspi->address().toStdString()};
        options.logPath = (program->folder() / "a11y-events.log").string();
        monitor = std::make_unique<ChildProcess>(options);
        // It prints once it watches the bus.
        ASSERT_TRUE(probe().waitFor([&] { return !events().empty(); }, kXTimeout)) << "the monitor never started";
        ASSERT_TRUE(program->start());
    }
    void TearDown() override {
        if (monitor) monitor->stop(SIGTERM, std::chrono::seconds(2));
        PickerOnX::TearDown();
        atspi.reset();
        ::unsetenv(kQtAccessibilityOn);
    }
    std::string describe(const std::vector<AtSpi::Node>& nodes) {
        std::string out;
        for (const auto& n : nodes)
            out += "\n  " + atspi->role(n).toStdString() + " \"" + atspi->name(n).toStdString() + "\"";
        return out.empty() ? "nothing" : out;
    }
    std::string events() { return readFile(program->folder() / "a11y-events.log"); }
    // Whether the monitor has seen the object at `path` send `member` of
    // `interface`, with `detail` ("selected") turned on when one is given:
    // the detail's name, then 1.
    bool sent(const QString& path, const std::string& interface, const std::string& member,
              const std::string& detail = "") {
        const std::string log = events();
        const std::string head = "path=" + path.toStdString() + "; interface=" + interface + "; member=" + member;
        for (auto at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
            if (detail.empty()) return true;
            const auto end = log.find("\nsignal ", at);
            const std::string body = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const auto name = body.find("string \"" + detail + "\"");
            const auto value = name == std::string::npos ? name : body.find("int32 ", name);
            if (value != std::string::npos && body.compare(value, 8, "int32 1\n") == 0) return true;
        }
        return false;
    }

    std::unique_ptr<AtSpi> atspi;
    std::unique_ptr<ChildProcess> monitor;
};

TEST_F(PickerOnTheAccessibilityBus, AScreenReaderFindsTheFocusedFieldAndHearsEachNewSelection) {
    desktop->launch({"xterm", "-T", "charlie", "-geometry", "60x20+900+500"});
    desktop->launch({"xterm", "-T", "bravo", "-geometry", "60x20+700+300"});
    const xcb_window_t alpha = desktop->launch({"xterm", "-T", "alpha", "-geometry", "60x20+100+100"});
    ASSERT_TRUE(focus(alpha));
    chord(probe().connection(), {kControlL, kAltL, kLeft});
    ASSERT_TRUE(probe().waitFor([&] { return within(alpha, kLeftHalf); }, kXTimeout)) << *frameOf(alpha);

    GrabWatch grab(desktop->display(), {alpha});
    chord(probe().connection(), {kControlL, kAltL, kSpace});
    ASSERT_TRUE(pickerOpens(grab));

    // The sheet by its title, the search field first in it, then one button
    // per card, the first of them selected.
    auto app = atspi->application("halvorin", kXTimeout);
    ASSERT_TRUE(app) << "the program is not on the accessibility bus";
    auto sheet = atspi->find(*app, "", "Choose a window for this side", kXTimeout);
    ASSERT_TRUE(sheet) << "no picker on the accessibility bus";
    std::vector<AtSpi::Node> items;
    ASSERT_TRUE(probe().waitFor([&] { return (items = atspi->children(*sheet)).size() >= 3; }, kXTimeout))
        << "the field and two windows; the sheet (" << atspi->role(*sheet).toStdString() << ") holds "
        << describe(items);
    const AtSpi::Node field = items[0];
    EXPECT_EQ(atspi->name(field).toStdString(), "Search windows or apps");
    EXPECT_TRUE(probe().waitFor([&] { return atspi->focused(field); }, kXTimeout)) << "the field has not the focus";
    EXPECT_TRUE(probe().waitFor([&] { return sent(field.path, "org.a11y.atspi.Event.Focus", "Focus"); }, kXTimeout))
        << "the field's focus was not told\n"
        << events();
    std::vector<std::string> names;
    for (std::size_t i = 1; i < items.size(); ++i) {
        names.push_back(atspi->name(items[i]).toStdString());
        EXPECT_EQ(atspi->role(items[i]).toStdString(), "push button") << names.back();
    }
    const auto named = [&](const std::string& text) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return n.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(named("bravo") && named("charlie")) << ::testing::PrintToString(names);
    EXPECT_TRUE(atspi->selected(items[1]));
    EXPECT_FALSE(atspi->selected(items[2]));

    // The next card: selected, and told so, while the field keeps the focus.
    chord(probe().connection(), {kRight});
    EXPECT_TRUE(probe().waitFor([&] { return atspi->selected(items[2]) && !atspi->selected(items[1]); }, kXTimeout));
    EXPECT_TRUE(probe().waitFor(
        [&] { return sent(items[2].path, "org.a11y.atspi.Event.Object", "StateChanged", "selected"); }, kXTimeout))
        << "the new selection was not told\n"
        << events();
    EXPECT_TRUE(atspi->focused(field));

    chord(probe().connection(), {kEscape});
    EXPECT_TRUE(pickerCloses(grab));
    EXPECT_FALSE(atspi->focused(field)) << "closed, the picker keeps no focus";
}

} // namespace
} // namespace halvorin::e2e
