// The registry of shared instances' resets.
#include "engine/SharedInstance.h"

#include <vector>

namespace halvorin {

namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void registerSharedReset(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void resetSharedInstances() {
    // Take the list first: destructors may create nothing new, but be safe.
    auto list = std::move(resets());
    resets().clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

} // namespace halvorin
