// The process that owns a window.
#include "platform/x11/ProcessIds.h"

#include "platform/x11/Properties.h"

#include <xcb/res.h>

namespace halvorin::x11 {

namespace {
// The cache is small in practice; a long session with many short-lived
// windows that we never hear destroyed must not grow it without bound.
constexpr std::size_t kCacheLimit = 4096;

// A process id as X clients report it: positive and within a pid_t.
bool plausiblePid(std::uint32_t value) { return value > 0 && value < (1U << 31); }

// The local process id in an XRes answer; 0 when it names none.
std::int32_t pidOfClient(const xcb_res_query_client_ids_reply_t* reply) {
    std::int32_t pid = 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
        if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
        std::uint32_t value = xcb_res_client_id_value_value(it.data)[0];
        if (plausiblePid(value)) pid = static_cast<std::int32_t>(value);
    }
    return pid;
}
} // namespace

std::optional<std::int32_t> ProcessIds::of(xcb_window_t window) {
    return of(std::vector<xcb_window_t>{window}).front();
}

std::vector<std::optional<std::int32_t>> ProcessIds::of(const std::vector<xcb_window_t>& windows) {
    std::vector<std::optional<std::int32_t>> out(windows.size());
    std::vector<std::size_t> missing;
    std::vector<PropertyRequest> pidRequests;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (auto it = m_cache.find(windows[i]); it != m_cache.end()) {
            if (it->second > 0) out[i] = it->second;
            continue;
        }
        missing.push_back(i);
        pidRequests.push_back(requestProperty(m_conn, windows[i], m_atoms._NET_WM_PID, 1));
    }
    if (m_cache.size() > kCacheLimit) m_cache.clear();

    std::vector<std::size_t> unnamed;
    std::vector<Request<xcb_res_query_client_ids_reply>> resRequests;
    for (std::size_t k = 0; k < missing.size(); ++k) {
        std::size_t i = missing[k];
        auto reply = pidRequests[k].reply();
        if (!reply) continue; // gone: cache nothing
        if (auto pid = value32(reply.get(), XCB_ATOM_CARDINAL); pid && plausiblePid(*pid)) {
            out[i] = static_cast<std::int32_t>(*pid);
            m_cache[windows[i]] = *out[i];
        } else if (m_haveXRes) {
            xcb_res_client_id_spec_t spec{windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            unnamed.push_back(i);
            resRequests.emplace_back(m_conn, xcb_res_query_client_ids(m_conn.get(), 1, &spec));
        } else {
            m_cache[windows[i]] = 0;
        }
    }
    for (std::size_t k = 0; k < unnamed.size(); ++k) {
        std::size_t i = unnamed[k];
        // The extension answers for a client that has gone with an error, which
        // here is just "no process".
        auto reply = resRequests[k].replyQuietly();
        if (!reply) continue;
        const std::int32_t pid = pidOfClient(reply.get());
        m_cache[windows[i]] = pid;
        if (pid > 0) out[i] = pid;
    }
    return out;
}

void ProcessIds::onEvent(const Event& event) {
    if (const auto* e = std::get_if<DestroyEvent>(&event)) m_cache.erase(e->window);
    else if (const auto* p = std::get_if<PropertyEvent>(&event); p && p->atom == m_atoms._NET_WM_PID)
        m_cache.erase(p->window);
}

} // namespace halvorin::x11
