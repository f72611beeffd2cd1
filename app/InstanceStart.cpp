// The start of a launch: the running instance, or a hand-over to it.
#include "app/InstanceStart.h"

#include "app/CommandLine.h"
#include "core/CommandUrl.h"
#include "core/UrlCommand.h"

#include <poll.h>

#include <chrono>

namespace halvorin::program {

namespace {

// Connecting waits out a listen queue that is briefly full; the answer is a
// confirmation of receipt, which the running instance gives at once from a
// thread of its own, so waiting long for it only matters when that process
// is frozen.
constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 10000;
// Then what became of a command that writes a file, the only kind that can
// fail once received: it runs in its turn on the instance's main thread,
// which a long burst of commands may keep busy. Other commands are never
// waited on, so a launch ends at once even while the X server is stalled.
constexpr int kOutcomeTimeoutMs = 10000;

int outcomeTimeoutFor(const std::string& url) {
    const auto parsed = parseCommandUrl(url);
    const auto named = parsed ? urlCommandFromName(parsed->command) : std::nullopt;
    const bool writes = named == UrlCommand::saveLayout || named == UrlCommand::deleteLayout;
    return writes ? kOutcomeTimeoutMs : 0;
}
// How long a launch keeps trying when another launch holds the instance lock
// but is not listening yet (both started at the same moment).
constexpr auto kStartingPrimaryWait = std::chrono::seconds(5);
constexpr int kRetryMs = 50;

} // namespace

std::optional<int> handOverToRunning(const std::string& url) {
    auto handed = SingleInstance::sendToPrimary(url, kConnectTimeoutMs, kAnswerTimeoutMs,
                                                SingleInstance::defaultSocketDir(), outcomeTimeoutFor(url));
    if (handed.delivery == SingleInstance::Delivery::delivered) {
        if (handed.status != 0) say(handed.message);
        return handed.status;
    }
    if (handed.delivery == SingleInstance::Delivery::noInstance) return std::nullopt;
    say(handed.message);
    return 1;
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
    // Another launch holds the instance; it may still be starting. Trying
    // again is safe only while nothing was sent.
    const auto deadline = std::chrono::steady_clock::now() + kStartingPrimaryWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto exitStatus = handOverToRunning(*url)) return *exitStatus;
        ::poll(nullptr, 0, kRetryMs);
    }
    say("another Halvorin holds the instance lock but does not answer");
    return 1;
}

} // namespace halvorin::program
