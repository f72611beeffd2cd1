// The managed clients in stacking order, bottom to top.
#pragma once

#include "platform/x11/Atoms.h"
#include "platform/x11/Properties.h"

#include <vector>

namespace halvorin::x11 {

// Window managers keep the order in _NET_CLIENT_LIST_STACKING, but may not
// have written it yet for a newly managed client (xfwm4 writes it first
// when it restacks, so a lone client is never in it). Clients that
// _NET_CLIENT_LIST names and the stacking list lacks count as top-most, in
// the order they were managed. The requests go out on construction.
class ClientStackingRequest {
public:
    ClientStackingRequest(const Connection& conn, const Atoms& atoms);
    // Bottom to top; empty when the window manager lists no client.
    std::vector<xcb_window_t> read();

private:
    PropertyRequest m_stacking;
    PropertyRequest m_clients;
};

// Merges the two lists as described above (bottom to top).
std::vector<xcb_window_t> stackingOrder(const std::vector<std::uint32_t>& stacking,
                                        const std::vector<std::uint32_t>& clients);

} // namespace halvorin::x11
