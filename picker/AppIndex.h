// The index of installed applications the picker offers to launch: listed
// off the main thread, at most every ten minutes.
#pragma once

#include "core/WeakSelf.h"
#include "platform/InstalledApplications.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorin {

class AppIndex {
public:
    // A list younger than this is not listed again.
    static constexpr double kMaxAge = 600;

    // One installed application the picker can launch.
    struct App {
        std::string url; // the application's desktop entry
        std::string bundleID;
        std::string name;
        std::string icon; // a theme icon name or an absolute file; may be empty
        bool operator==(const App&) const = default;
    };

    AppIndex() : m_self(this) {}
    static AppIndex& shared();

    // Starts a new listing when none runs and the list is older than
    // kMaxAge (or was never built); returns at once. The list is replaced
    // on the main queue when the listing ends.
    void refreshIfNeeded();

    // The listed applications as the picker offers them: the first of each
    // id, leaving out the program itself.
    static std::vector<App> fromInstalled(const std::vector<platform::InstalledApplication>& installed);

    std::vector<App> apps;
    // Monotonic time of the last finished listing; none before the first.
    std::optional<double> builtAt;
    bool building = false;

private:
    WeakSelf<AppIndex> m_self;
};

} // namespace halvorin
