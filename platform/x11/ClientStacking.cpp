// The managed clients in stacking order.
#include "platform/x11/ClientStacking.h"

#include <unordered_set>

namespace halvorin::x11 {

// Sends both property requests before waiting for either, so read() does not pay a full round trip
// for each; stackingOrder() then merges the two lists without touching the connection.
ClientStackingRequest::ClientStackingRequest(const Connection& conn, const Atoms& atoms)
    : m_stacking(requestProperty(conn, conn.root(), atoms._NET_CLIENT_LIST_STACKING)),
      m_clients(requestProperty(conn, conn.root(), atoms._NET_CLIENT_LIST)) {}

std::vector<xcb_window_t> ClientStackingRequest::read() {
    auto stacking = m_stacking.reply();
    auto clients = m_clients.reply();
    // A list that cannot be read counts as empty, so the other one alone still gives an order.
    const std::vector<std::uint32_t> none;
    auto stackingValues = values32(stacking.get(), XCB_ATOM_WINDOW);
    auto clientValues = values32(clients.get(), XCB_ATOM_WINDOW);
    return stackingOrder(stackingValues ? *stackingValues : none, clientValues ? *clientValues : none);
}

std::vector<xcb_window_t> stackingOrder(const std::vector<std::uint32_t>& stacking,
                                        const std::vector<std::uint32_t>& clients) {
    std::vector<xcb_window_t> out(stacking.begin(), stacking.end());
    std::unordered_set<xcb_window_t> seen(stacking.begin(), stacking.end());
    // Stacking {5, 3} with clients {3, 7, 5, 9} gives {5, 3, 7, 9}: 3 and 5 keep their places.
    for (std::uint32_t client : clients)
        if (seen.insert(client).second) out.push_back(client);
    return out;
}

} // namespace halvorin::x11
