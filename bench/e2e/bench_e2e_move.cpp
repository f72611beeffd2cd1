// How long a window command takes on a real X server, from
// WindowManager::perform(leftHalf) (animation off) to the window's final
// ConfigureNotify, beside the lower bound of the same work: the window
// manager's own move of the same window to the same frame, asked for from
// another connection. The two alternate in one run on one server.
//
//   bench_e2e_move [iterations]      (default 40, per window manager)
#include "bench/e2e/AgainstOwnMove.h"
#include "engine/WindowManager.h"

using namespace halvorin;

int main(int argc, char** argv) {
    return bench::runAgainstOwnMove(argc, argv, "perform", "moves", [](bench::ClockDesktop& setup) {
        return std::function<void()>(
            [window = setup.window] { WindowManager::shared().perform(WindowAction::leftHalf, window); });
    });
}
