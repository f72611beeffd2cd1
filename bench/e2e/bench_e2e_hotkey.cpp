// How long a hot key takes on a real X server, from the XTest key press to
// the window's final frame (the press handler runs the left-half command,
// animation off), beside the window manager's own move of the same window
// to the same frame asked for from another connection (_NET_MOVERESIZE_WINDOW).
// The two alternate in one run on one server.
//
//   bench_e2e_hotkey [iterations]    (default 40, per window manager)
#include "bench/e2e/AgainstOwnMove.h"
#include "core/KeyPress.h"
#include "engine/WindowManager.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using namespace halvorin;

int main(int argc, char** argv) {
    return bench::runAgainstOwnMove(argc, argv, "hot key", "presses", [](bench::ClockDesktop& setup) {
        // Control+Option+G: both window managers leave it free.
        namespace hk = platform::hotKeyModifier;
        if (!platform::current().hotKeys().registerHotKey(keycode::kG, hk::kControl | hk::kOption, 1)) {
            std::fprintf(stderr, "bench_e2e_hotkey: the hot key is taken\n");
            std::exit(1);
        }
        platform::current().hotKeys().setPressHandler([window = setup.window](std::uint32_t) {
            // A fresh manager, so that no press counts as a repeat of the last.
            resetSharedInstances();
            WindowList::reset();
            WindowManager::shared().perform(WindowAction::leftHalf, window);
        });
        xcb_connection_t* c = setup.desktop.probe().connection();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        auto key = [&](std::uint32_t keysym) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
            xcb_keycode_t code = codes ? codes[0] : 0;
            std::free(codes);
            return code;
        };
        const xcb_keycode_t control = key(0xffe3), alt = key(0xffe9), g = key('g');
        xcb_key_symbols_free(symbols);
        return std::function<void()>([c, control, alt, g] {
            for (xcb_keycode_t k : {control, alt, g})
                xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, 0, 0, 0, 0);
            for (xcb_keycode_t k : {g, alt, control})
                xcb_test_fake_input(c, XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, 0, 0, 0, 0);
            xcb_flush(c);
        });
    });
}
