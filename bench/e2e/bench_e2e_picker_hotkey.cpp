// How soon the picker shows after its hot key, and what an opening costs,
// in the real program on Xvfb under xfwm4 with 30 windows (29 xclocks and
// the focused xterm), against xfwm4's own window menu (its stock
// Alt+Space) on the same server in the same run. The program runs with
// its default settings (animation on).
//
// Each round types the chord through XTest and watches from a connection of
// its own: the press to the menu's or panel's MapNotify (an
// override-redirect window), and to its first paint on the screen (the
// first change of the pixels under it). The round then leaves the window
// open 1.5 s from that paint (the fades and any repaints run out), types
// Escape and waits 0.5 s after it is gone; the CPU time of the process in
// those seconds, less that of a quiet stretch as long, is its cost per
// opening.
//
// With `previews`, the 29 are magenta xterms of about the same size, all in
// the screen's left half (the picker fills the right half, where nothing is
// magenta before it opens), and a picker round also watches for the cards'
// live previews: every 20th row of the panel is read until one holds a run
// of 24 pixels tinted magenta (a preview has begun to fade in over its
// card), and then until one holds a run of pure magenta (a preview fully
// faded in).
//
// With `windows=N` the desktop holds N windows (N - 1 xclocks, cascaded
// over the screen, and the xterm) instead of 30: what an opening costs
// should not grow with them.
//
//   bench_e2e_picker_hotkey [rounds] [previews | windows=N]    (default 20 per side)
#include "bench/e2e/BenchTiming.h"
#include "bench/e2e/ProcessUsage.h"
#include "e2e/support/RealProgram.h"
#include "e2e/support/TestDesktop.h"
#include "support/QtTestApp.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace halvorin;
using namespace std::chrono_literals;

namespace {

using bench::childNamed;
using bench::Clock;
using bench::median;
using bench::milliseconds;
constexpr int kDefaultWindows = 30;

// Failures end the run through main, so that the desktop's servers and
// clients are stopped on the way.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

double cpuSeconds(pid_t pid) {
    const auto seconds = bench::cpuSeconds(pid);
    if (!seconds) fail("no /proc entry for pid " + std::to_string(pid));
    return *seconds;
}

// A connection of the benchmark's own: XTest keys, map and unmap events of
// the root's children, and the screen's pixels.
class Watcher {
public:
    explicit Watcher(const std::string& display) {
        m_c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_c)) fail("no connection to " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_c);
        auto key = [&](std::uint32_t keysym) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            xcb_keycode_t code = codes ? codes[0] : 0;
            std::free(codes);
            if (!code) fail("no key for keysym " + std::to_string(keysym));
            return code;
        };
        m_control = key(0xffe3);
        m_alt = key(0xffe9);
        m_space = key(' ');
        m_escape = key(0xff1b);
        xcb_key_symbols_free(symbols);
        xcb_flush(m_c);
    }
    ~Watcher() { xcb_disconnect(m_c); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // The picker's Control+Alt+Space, or xfwm4's Alt+Space for its window menu.
    void picker() { type({m_control, m_alt, m_space}); }
    void windowMenu() { type({m_alt, m_space}); }
    void escape() { type({m_escape}); }

    void type(const std::vector<xcb_keycode_t>& keys) {
        for (xcb_keycode_t k : keys) xcb_test_fake_input(m_c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, 0, 0, 0, 0);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, 0, 0, 0, 0);
        xcb_flush(m_c);
    }

    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) std::free(e);
    }

    // The next override-redirect window mapped on the root, with its frame.
    struct Mapped {
        xcb_window_t window;
        int x, y, width, height;
        Clock::time_point at;
    };
    Mapped waitForMap(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                if (xcb_connection_has_error(m_c)) fail("the connection broke");
                std::this_thread::sleep_for(50us);
                continue;
            }
            const auto at = Clock::now();
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (map->override_redirect) {
                    const xcb_window_t w = map->window;
                    std::free(e);
                    auto* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
                    if (!g) fail("the mapped window went away");
                    Mapped out{w, g->x, g->y, g->width, g->height, at};
                    std::free(g);
                    return out;
                }
            }
            std::free(e);
        }
        fail("nothing mapped within the time");
    }
    void waitForUnmap(xcb_window_t window, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                std::this_thread::sleep_for(200us);
                continue;
            }
            const bool gone = ((e->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                               reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window == window) ||
                              ((e->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
                               reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == window);
            std::free(e);
            if (gone) return;
        }
        fail("the window stayed open after Escape");
    }

    // The whole screen's pixels, to compare patches with later.
    std::vector<std::uint8_t> screen(int width, int height) {
        auto* image = xcb_get_image_reply(m_c,
                                          xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                                                        static_cast<std::uint16_t>(width),
                                                        static_cast<std::uint16_t>(height), ~0u),
                                          nullptr);
        if (!image) fail("no screen image");
        const auto* data = xcb_get_image_data(image);
        std::vector<std::uint8_t> out(data, data + xcb_get_image_data_length(image));
        std::free(image);
        m_screenWidth = width;
        return out;
    }
    // Waits until a row of pixels across the middle of `m`, or one a fifth
    // of the way down, differs from `before`: the first paint.
    Clock::time_point waitForPaint(const Mapped& m, const std::vector<std::uint8_t>& before,
                                   std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        const int rows[] = {m.y + m.height / 5, m.y + m.height / 2};
        while (Clock::now() < deadline) {
            for (int row : rows) {
                auto* image = xcb_get_image_reply(
                    m_c,
                    xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(m.x),
                                  static_cast<std::int16_t>(row), static_cast<std::uint16_t>(m.width), 1, ~0u),
                    nullptr);
                if (!image) continue;
                const auto at = Clock::now();
                const auto* data = xcb_get_image_data(image);
                const std::size_t offset = (static_cast<std::size_t>(row) * m_screenWidth + m.x) * 4;
                const bool changed = offset + static_cast<std::size_t>(m.width) * 4 <= before.size() &&
                                     std::memcmp(data, before.data() + offset, static_cast<std::size_t>(m.width) * 4);
                std::free(image);
                if (changed) return at;
            }
            std::this_thread::sleep_for(100us);
        }
        fail("no paint within the time");
    }

    // Whether some row of `m`, every kPreviewRowStep pixels, holds a run of
    // magenta: tinted (a preview fading in), or pure with `pure`.
    static constexpr int kPreviewRowStep = 20;
    static constexpr int kPreviewRun = 24;
    static bool magentaRun(const std::uint8_t* row, int width, bool pure) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            // Z-pixmap words of depth 24, least significant byte first: B, G, R.
            const int b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
            const bool hit = pure ? r == 255 && g == 0 && b == 255
                                  : r >= g + 48 && b >= g + 48 && std::abs(r - b) <= 48;
            run = hit ? run + 1 : 0;
            if (run >= kPreviewRun) return true;
        }
        return false;
    }
    bool magentaIn(const Mapped& m, const std::vector<std::uint8_t>& screen, bool pure) const {
        for (int row = m.y + 2; row < m.y + m.height; row += kPreviewRowStep) {
            const std::size_t offset = (static_cast<std::size_t>(row) * m_screenWidth + m.x) * 4;
            if (offset + static_cast<std::size_t>(m.width) * 4 <= screen.size() &&
                magentaRun(screen.data() + offset, m.width, pure))
                return true;
        }
        return false;
    }
    // The first time the panel's rows show a magenta run (tinted, then pure).
    struct Preview {
        Clock::time_point shows, fadedIn;
    };
    Preview waitForPreview(const Mapped& m, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        std::optional<Clock::time_point> shows;
        while (Clock::now() < deadline) {
            // All the rows asked for at once: one round trip a look.
            std::vector<xcb_get_image_cookie_t> cookies;
            for (int row = m.y + 2; row < m.y + m.height; row += kPreviewRowStep)
                cookies.push_back(xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(m.x),
                                                static_cast<std::int16_t>(row), static_cast<std::uint16_t>(m.width), 1,
                                                ~0u));
            bool tinted = false, pure = false;
            std::optional<Clock::time_point> at;
            for (xcb_get_image_cookie_t cookie : cookies) {
                auto* image = xcb_get_image_reply(m_c, cookie, nullptr);
                if (!image) continue;
                if (!at) at = Clock::now();
                const auto* data = xcb_get_image_data(image);
                if (xcb_get_image_data_length(image) >= m.width * 4) {
                    tinted = tinted || magentaRun(data, m.width, false);
                    pure = pure || magentaRun(data, m.width, true);
                }
                std::free(image);
            }
            if ((tinted || pure) && !shows) shows = at;
            if (pure) return {*shows, *at};
            // A look costs the server about 40 rows: not so often that it
            // starves the program being measured.
            std::this_thread::sleep_for(1ms);
        }
        fail(shows ? "no preview faded in within the time" : "no live preview within the time");
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_keycode_t m_control = 0, m_alt = 0, m_space = 0, m_escape = 0;
    int m_screenWidth = 0;
};

struct Side {
    std::vector<double> map, paint, cpu;
    // With previews: the first preview showing, and one fully faded in.
    std::vector<double> previewShows, previewFadedIn;
};

// One opening: the chord, the map, the first paint (and with `previews` the
// first live preview), 1.5 s open from the first paint, Escape, 0.5 s.
void round(Watcher& watcher, bool picker, pid_t owner, Side& into, bool previews = false) {
    const auto before = watcher.screen(1600, 1000);
    watcher.drain();
    const double cpu0 = cpuSeconds(owner);
    const auto t0 = Clock::now();
    if (picker) watcher.picker();
    else watcher.windowMenu();
    const auto mapped = watcher.waitForMap(5s);
    if (previews && watcher.magentaIn(mapped, before, false))
        fail("magenta on the screen under the panel before it opened");
    const auto painted = watcher.waitForPaint(mapped, before, 5s);
    if (previews) {
        const auto preview = watcher.waitForPreview(mapped, 5s);
        into.previewShows.push_back(milliseconds(t0, preview.shows));
        into.previewFadedIn.push_back(milliseconds(t0, preview.fadedIn));
    }
    std::this_thread::sleep_until(painted + 1500ms);
    watcher.escape();
    watcher.waitForUnmap(mapped.window, 5s);
    std::this_thread::sleep_for(500ms);
    into.cpu.push_back(1000 * (cpuSeconds(owner) - cpu0));
    into.map.push_back(milliseconds(t0, mapped.at));
    into.paint.push_back(milliseconds(t0, painted));
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

} // namespace

int run(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    const bool previews = argc > 2 && std::string(argv[2]) == "previews";
    const int windows = argc > 2 && std::strncmp(argv[2], "windows=", 8) == 0 ? std::max(2, std::atoi(argv[2] + 8))
                                                                              : kDefaultWindows;
    test::qtApp();
    int status = 0;
    {
        e2e::TestDesktop desktop({e2e::WindowManagerKind::xfwm4, false});
        for (int i = 0; i < windows - 1; ++i) {
            if (previews) {
                // 156x117 pixels of magenta, five columns by six rows, all left of the middle.
                const std::string geometry = "26x9+" + std::to_string(10 + (i % 5) * 150) + "+" +
                                             std::to_string(30 + (i / 5) * 150);
                desktop.launch(
                    {"xterm", "-bg", "magenta", "-fg", "magenta", "-cr", "magenta", "-b", "0", "-geometry", geometry});
                continue;
            }
            // Six by five on the screen, each further thirty a little lower right.
            const int layer = i / 30, cell = i % 30;
            const std::string geometry = "160x120+" + std::to_string(40 + (cell % 6) * 250 + layer * 7) + "+" +
                                         std::to_string(40 + (cell / 6) * 180 + layer * 7);
            desktop.launch({"xclock", "-geometry", geometry});
        }
        // The thirtieth, an xterm left of the middle, takes the focus (an
        // xclock takes none): the picker fills the right half, and
        // xfwm4's window menu is about it.
        const xcb_window_t focused = desktop.launch({"xterm", "-geometry", "60x20+100+300"});
        desktop.probe().activate(focused);
        if (!desktop.probe().waitFor([&] { return desktop.probe().activeWindow() == focused; }, 10s))
            fail("the xterm took no focus");

        const pid_t xfwm4 = childNamed("xfwm4");
        // The registered defaults, with the tour finished and the tiling offer
        // made, so that no window of ours opens at launch.
        e2e::RealProgram halvorin(desktop, "{\"welcomed\": true, \"macTilingAsked\": true}\n");
        if (xfwm4 <= 0 || !halvorin.start())
            fail("no xfwm4 process or halvorin did not start\n" + desktop.diagnostics());
        std::printf("xfwm4 on %s with %d windows%s, halvorin pid %d, %d rounds each\n", desktop.display().c_str(),
                    windows, previews ? " (29 magenta xterms)" : "", halvorin.pid(), rounds);
        std::fflush(stdout);

        Watcher watcher(desktop.display());
        std::this_thread::sleep_for(1s); // start-up work dies down
        // One opening each first: fonts, icons and first mappings, not counted.
        Side warm;
        try {
            round(watcher, true, halvorin.pid(), warm, previews);
        } catch (const std::exception& e) {
            fail(std::string("the picker: ") + e.what() + "\n" + halvorin.log());
        }
        try {
            round(watcher, false, xfwm4, warm);
        } catch (const std::exception& e) {
            fail(std::string("xfwm4's window menu: ") + e.what() + " (active " +
                 std::to_string(desktop.probe().activeWindow().value_or(0)) + ", the xterm " + std::to_string(focused) +
                 ")\n" + desktop.diagnostics());
        }

        Side program, menu;
        std::vector<double> quietProgram, quietWindowManager;
        for (int i = 0; i < rounds; ++i) {
            round(watcher, true, halvorin.pid(), program, previews);
            round(watcher, false, xfwm4, menu);
            // A quiet stretch as long as a round, for what both use idle.
            const double p0 = cpuSeconds(halvorin.pid()), o0 = cpuSeconds(xfwm4);
            const auto t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
                std::max(0.0, program.paint.back() + 2000.0 - milliseconds(t0, Clock::now()))));
            quietProgram.push_back(1000 * (cpuSeconds(halvorin.pid()) - p0));
            quietWindowManager.push_back(1000 * (cpuSeconds(xfwm4) - o0));
        }
        if (!halvorin.running()) fail("halvorin exited\n" + halvorin.log());

        const double programCpu = mean(program.cpu) - mean(quietProgram);
        const double menuCpu = mean(menu.cpu) - mean(quietWindowManager);
        std::printf("%-26s %12s %12s %8s\n", "", "halvorin", "xfwm4 menu", "ratio");
        auto line = [](const char* what, double ours, double theirs) {
            std::printf("%-26s %12.2f %12.2f %8.2f\n", what, ours, theirs, theirs > 0 ? ours / theirs : 0);
        };
        line("hot key -> mapped (ms)", median(program.map), median(menu.map));
        line("hot key -> first paint (ms)", median(program.paint), median(menu.paint));
        if (previews) {
            line("hot key -> a preview (ms)", median(program.previewShows), median(menu.paint));
            line("hot key -> faded in (ms)", median(program.previewFadedIn), median(menu.paint));
            std::printf("(previews against the menu's first paint; the first preview shows %.2f ms after the "
                        "panel's first paint, median)\n",
                        [&] {
                            std::vector<double> after;
                            for (std::size_t i = 0; i < program.paint.size(); ++i)
                                after.push_back(program.previewShows[i] - program.paint[i]);
                            return median(after);
                        }());
        }
        std::printf("%-26s %12.1f %12.1f %8s   (mean, less %.1f and %.1f ms idle)\n", "CPU per opening (ms)",
                    programCpu, menuCpu, "", mean(quietProgram), mean(quietWindowManager));
        std::printf("first paint, slowest of %d: %.2f ms\n", rounds,
                    *std::max_element(program.paint.begin(), program.paint.end()));
        status = halvorin.stop() ? 0 : 1;
    }
    return status;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_e2e_picker_hotkey: %s\n", e.what());
        return 1;
    }
}
