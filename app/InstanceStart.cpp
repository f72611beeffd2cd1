// The start of a launch: the running instance, or a hand-over to it.
#include "app/InstanceStart.h"

#include "app/CommandLine.h"

#include <poll.h>

#include <chrono>

namespace halvorin::program {

namespace {

constexpr int kHandOverTimeoutMs = 2000;
// How long a launch keeps trying when another launch holds the instance lock
// but is not listening yet (both started at the same moment).
constexpr auto kStartingPrimaryWait = std::chrono::seconds(5);
constexpr int kRetryMs = 50;

} // namespace

bool handOver(const std::string& url) {
    auto reply = SingleInstance::sendToPrimary(url, kHandOverTimeoutMs);
    return reply && *reply == "ok";
}

std::optional<int> becomeInstanceOrHandOver(SingleInstance& instance, const std::optional<std::string>& url) {
    if (instance.tryBecomePrimary()) return std::nullopt;
    if (!instance.error().empty()) {
        say(instance.error());
        return 1;
    }
    if (!url) {
        say("already running");
        return 0;
    }
    // Another launch holds the instance; it may still be starting.
    const auto deadline = std::chrono::steady_clock::now() + kStartingPrimaryWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (handOver(*url)) return 0;
        ::poll(nullptr, 0, kRetryMs);
    }
    say("another Halvorin holds the instance lock but does not answer");
    return 1;
}

} // namespace halvorin::program
