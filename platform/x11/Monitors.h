// The monitors in root coordinates (RandR 1.5, or Xinerama heads where
// RandR sees one monitor for several heads), each with the work area the
// struts and the window manager's own panels leave. Cached until an event may have changed them.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"
#include "platform/x11/MonitorLayout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace halvorin::x11 {

struct Monitor {
    std::uint32_t id = 0; // stable while the monitor keeps its name (or, unnamed, its geometry)
    std::string name;
    RootRect rect;
    RootRect workArea;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

class Monitors {
public:
    struct Extensions {
        bool randr15 = false;
        bool xinerama = false;
    };
    Monitors(const Connection& conn, const Atoms& atoms, Extensions extensions)
        : m_conn(conn), m_atoms(atoms), m_extensions(extensions) {}

    // The primary monitor first, then the others in the server's order.
    // Never empty while the server answers: without any monitor information
    // the root window is the one monitor.
    const std::vector<Monitor>& list();
    // The primary monitor's rectangle: the origin of the Accessibility and
    // AppKit spaces.
    RootRect primary();

    // Marks the cache stale on screen changes, client-list changes, strut
    // changes and work-area changes, and then calls onChange.
    void onEvent(const Event& event);
    std::function<void()> onChange;

private:
    struct Head {
        std::string name;
        RootRect rect;
    };
    void refresh();
    std::vector<Head> randrMonitors();
    std::vector<Head> xineramaHeads();
    std::vector<Strut> struts(int rootWidth, int rootHeight);
    // The root's children and theirs: where docks are that no list names.
    std::vector<xcb_window_t> topWindows();

    const Connection& m_conn;
    const Atoms& m_atoms;
    Extensions m_extensions;
    bool m_fresh = false;
    std::vector<Monitor> m_list;
};

} // namespace halvorin::x11
