// The round trip on Qt's own connection, as the X11 side installed it.
#include "platform/qt/DisplaySync.h"

namespace halvorin::qt {

namespace {
std::function<void()>& installed() {
    static std::function<void()> sync;
    return sync;
}
} // namespace

void setDisplaySync(std::function<void()> sync) { installed() = std::move(sync); }

void syncDisplay() {
    if (installed()) installed()();
}

} // namespace halvorin::qt
