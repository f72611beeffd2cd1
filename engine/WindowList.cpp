// The window-list cache.
#include "engine/WindowList.h"

#include "platform/Platform.h"

namespace halvorin::WindowList {

namespace {
struct Cache {
    std::vector<platform::WindowInfo> cached;
    double takenAt = 0;
    // Whether a list was ever taken: a clock that starts at zero must not
    // make the first call return the empty initial list.
    bool taken = false;
};

Cache& cache() {
    static Cache c;
    return c;
}
} // namespace

const std::vector<platform::WindowInfo>& onScreen() {
    Cache& c = cache();
    double now = platform::mainQueue().now();
    if (!c.taken || now - c.takenAt > kLifetime) {
        auto list = platform::windowServer().onScreenWindows();
        c.cached = list ? std::move(*list) : std::vector<platform::WindowInfo>{};
        c.takenAt = now;
        c.taken = true;
    }
    return c.cached;
}

void reset() { cache() = Cache{}; }

} // namespace halvorin::WindowList
