// Key chords typed through XTest on the tests' own connection.
#include "e2e/support/Keys.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace halvorin::e2e {

// Turns text into keysyms, keysyms into key codes and codes into XTest events: type() calls
// chord() per character, and chord() passes its codes to pressKeys().
void chord(xcb_connection_t* conn, const std::vector<std::uint32_t>& keysyms) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn);
    std::vector<xcb_keycode_t> codes;
    for (auto sym : keysyms) {
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, sym);
        codes.push_back(found ? found[0] : 0);
        std::free(found);
        EXPECT_NE(codes.back(), 0) << "no key types keysym " << std::hex << sym;
    }
    xcb_key_symbols_free(symbols);
    pressKeys(conn, codes);
}

void pressKeys(xcb_connection_t* conn, const std::vector<xcb_keycode_t>& keycodes) {
    for (auto code : keycodes)
        xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it)
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // The server handles a connection's requests in order, so this reply shows that the events
    // before it were processed.
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

void type(xcb_connection_t* conn, const std::string& text) {
    // Printable ASCII codes equal their keysyms ('a' is 0x61); the unsigned char step prevents
    // sign extension.
    for (char c : text) chord(conn, {static_cast<std::uint32_t>(static_cast<unsigned char>(c))});
}

} // namespace halvorin::e2e
