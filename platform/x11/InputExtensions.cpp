// Enabling XInput 2.2, XKB and XFixes on the backend's connection.
#include "platform/x11/InputExtensions.h"

#include "platform/x11/Request.h"

#include "platform/x11/Xkb.h"
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace halvorin::x11 {

// Finds out which of the three extensions the server has, agrees a version with each one present,
// and records an opcode or event base only where the version suffices. Queries are sent together
// before their answers are read, first for presence and then for versions. XKB needs more once it
// is agreed: event selection and detectable auto-repeat are set up on the same connection.
InputExtensions enableInputExtensions(Connection& conn) {
    xcb_connection_t* c = conn.get();
    xcb_prefetch_extension_data(c, &xcb_input_id);
    xcb_prefetch_extension_data(c, &xcb_xkb_id);
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);

    // These stay empty for an extension that is not present; the checks below rely on an empty
    // request yielding no reply before they use xi, xkb or xfixes.
    Request<xcb_input_xi_query_version_reply> xiVersion;
    Request<xcb_xkb_use_extension_reply> xkbVersion;
    Request<xcb_xfixes_query_version_reply> xfixesVersion;
    if (xi && xi->present) xiVersion = {conn, xcb_input_xi_query_version(c, 2, 2)};
    if (xkb && xkb->present)
        xkbVersion = {conn, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION)};
    if (xfixes && xfixes->present) xfixesVersion = {conn, xcb_xfixes_query_version(c, 5, 0)};

    InputExtensions out;
    if (auto v = xiVersion.replyQuietly())
        if (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2))
            out.xinputOpcode = xi->major_opcode;
    if (auto v = xkbVersion.replyQuietly(); v && v->supported) {
        out.xkbEventBase = xkb->first_event;
        const std::uint16_t kinds = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                    XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const std::uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                    XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_VIRTUAL_MODS;
        // Passing kinds as both the affected and the select-all mask turns on these events in
        // full, so no detail list follows. MapNotify is narrowed separately by parts.
        xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, kinds, 0, kinds, parts, parts, nullptr);
        // A held key repeats as presses without releases in between, so key
        // taps can tell a repeat from a new press.
        Request<xcb_xkb_per_client_flags_reply> flags(
            conn, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                           XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0));
        // The reply is read only to consume it: if the flag is refused, XKB still counts as
        // present.
        flags.replyQuietly();
    }
    if (auto v = xfixesVersion.replyQuietly(); v && v->major_version >= 2) out.xfixesEventBase = xfixes->first_event;
    return out;
}

} // namespace halvorin::x11
