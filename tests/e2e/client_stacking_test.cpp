// The stacking order of managed clients from the window manager's two lists.
#include "platform/x11/ClientStacking.h"

#include <gtest/gtest.h>

namespace halvorin::x11 {
namespace {

TEST(ClientStacking, ClientsMissingFromTheStackingListGoOnTopInManagedOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> stacking, clients;
        std::vector<xcb_window_t> expected; // bottom to top
    };
    const Case cases[] = {
        {"both lists agree", {3, 1, 2}, {1, 2, 3}, {3, 1, 2}},
        {"no stacking list yet (a lone client)", {}, {7}, {7}},
        {"a newly managed client not restacked yet", {2, 1}, {1, 2, 5, 4}, {2, 1, 5, 4}},
        {"a stale entry of the stacking list stays", {9, 1}, {1}, {9, 1}},
        {"no clients", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(stackingOrder(c.stacking, c.clients), c.expected) << c.what;
}

} // namespace
} // namespace halvorin::x11
