// The process that owns a window: _NET_WM_PID, or else the X-Resource
// extension's answer for the client that created it (local clients only).
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Events.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace halvorin::x11 {

class ProcessIds {
public:
    // `haveXRes`: the server has X-Resource 1.2 or later.
    ProcessIds(const Connection& conn, const Atoms& atoms, bool haveXRes)
        : m_conn(conn), m_atoms(atoms), m_haveXRes(haveXRes) {}

    // Absent when the window is gone or no source names a process.
    std::optional<std::int32_t> of(xcb_window_t window);
    // The same for many windows, in one round trip (two when some lack
    // _NET_WM_PID).
    std::vector<std::optional<std::int32_t>> of(const std::vector<xcb_window_t>& windows);
    // Drops cached answers that an event makes stale.
    void onEvent(const Event& event);

private:
    const Connection& m_conn;
    const Atoms& m_atoms;
    bool m_haveXRes;
    // Cached answers; 0 = no process known. Windows are forgotten when
    // destroyed or when their _NET_WM_PID changes.
    std::unordered_map<xcb_window_t, std::int32_t> m_cache;
};

} // namespace halvorin::x11
