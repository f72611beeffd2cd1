// What the backend makes of a client's EWMH type and state: its subrole,
// its layer in the window list, minimised, and whether it counts as a
// normal application window.
#include "platform/x11/WindowKinds.h"

#include "platform/WindowServer.h"

#include <gtest/gtest.h>

namespace halvorin::x11 {
namespace {

// Distinct made-up atom numbers, as a server would hand out.
Atoms fakeAtoms() {
    Atoms a;
    // Counting up from 300 gives each name in the list its own non-zero value: the first gets 300,
    // the second 301. Two equal atoms would make one type or state pass for another.
    xcb_atom_t next = 300;
#define HALVORIN_FAKE_ATOM(name) a.name = next++;
    HALVORIN_X11_ATOMS(HALVORIN_FAKE_ATOM)
#undef HALVORIN_FAKE_ATOM
    return a;
}

TEST(WindowKinds, SubroleLayerAndNormalityFollowTypeTransienceAndState) {
    const Atoms a = fakeAtoms();
    // No atom in the fake table may reach this number, or the rows for unknown types would match a
    // known one.
    const xcb_atom_t unknownType = 9999;
    struct Case {
        const char* what;
        // Filled by position: window types in order of preference, states, whether the window is
        // transient, and its WM_STATE value, which these rows leave empty.
        WindowKind kind;
        std::string subrole;
        std::int64_t layer;
        bool normal;
    };
    // The three answers vary independently: a utility window has a floating subrole but stays on
    // layer 0, the above state raises the layer alone, and skipping the taskbar costs only
    // normality.
    const Case cases[] = {
        {"untyped", {{}, {}, false, {}}, "AXStandardWindow", platform::layer::kNormal, true},
        {"untyped transient", {{}, {}, true, {}}, "AXDialog", platform::layer::kNormal, true},
        {"normal", {{a._NET_WM_WINDOW_TYPE_NORMAL}, {}, false, {}}, "AXStandardWindow", 0, true},
        {"normal transient", {{a._NET_WM_WINDOW_TYPE_NORMAL}, {}, true, {}}, "AXDialog", 0, true},
        {"dialog", {{a._NET_WM_WINDOW_TYPE_DIALOG}, {}, false, {}}, "AXDialog", 0, true},
        {"utility", {{a._NET_WM_WINDOW_TYPE_UTILITY}, {}, false, {}}, "AXFloatingWindow", 0, false},
        {"an unknown type gives way to the next known one",
         {{unknownType, a._NET_WM_WINDOW_TYPE_TOOLBAR}, {}, false, {}},
         "AXFloatingWindow",
         0,
         false},
        {"only unknown types count as untyped", {{unknownType}, {}, false, {}}, "AXStandardWindow", 0, true},
        {"dock", {{a._NET_WM_WINDOW_TYPE_DOCK}, {}, false, {}}, "AXUnknown", platform::layer::kDock, false},
        {"desktop", {{a._NET_WM_WINDOW_TYPE_DESKTOP}, {}, false, {}}, "AXUnknown", 0, false},
        {"kept above", {{}, {a._NET_WM_STATE_ABOVE}, false, {}}, "AXStandardWindow", platform::layer::kFloating, true},
        {"off the taskbar", {{}, {a._NET_WM_STATE_SKIP_TASKBAR}, false, {}}, "AXStandardWindow", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.kind.subrole(a), c.subrole);
        EXPECT_EQ(c.kind.layer(a), c.layer);
        EXPECT_EQ(c.kind.isNormal(a), c.normal);
    }
}

TEST(WindowKinds, MinimisedIsHiddenOrIconicWhereTheWindowManagerDoesNotAnnounceHidden) {
    const Atoms a = fakeAtoms();
    struct Case {
        const char* what;
        WindowKind kind;
        bool announced, notAnnounced; // minimised, where the window manager announces hidden or not
    };
    // WM_STATE is 1 for normal and 3 for iconic. With 3 and no hidden state, a window manager that
    // announces hidden has not minimised the window, so the row expects false; without that
    // announcement 3 is the only sign, so it expects true.
    const Case cases[] = {
        {"normal", {{}, {}, false, 1u}, false, false},
        {"hidden and iconic", {{}, {a._NET_WM_STATE_HIDDEN}, false, 3u}, true, true},
        {"hidden", {{}, {a._NET_WM_STATE_HIDDEN}, false, 1u}, true, true},
        // Openbox marks the windows of other desktops so.
        {"iconic only", {{}, {}, false, 3u}, false, true},
        {"full screen", {{}, {a._NET_WM_STATE_FULLSCREEN}, false, {}}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind.minimized(a, true), c.announced) << c.what;
        EXPECT_EQ(c.kind.minimized(a, false), c.notAnnounced) << c.what;
    }
    // The extra parentheses keep the macro from splitting the braced initialiser at its commas.
    EXPECT_TRUE((WindowKind{{}, {a._NET_WM_STATE_FULLSCREEN}, false, {}}).fullScreen(a));
}

} // namespace
} // namespace halvorin::x11
