// The applications installed for the user, as a launcher lists them, and
// launching one of them by its identifier.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::platform {

struct InstalledApplication {
    // The bundle identifier: the desktop-file id without ".desktop".
    std::string id;
    // Its own name, in the user's language.
    std::string name;
    // Its icon: a name in the icon theme or an absolute file; empty for none.
    std::string icon;
    // Where it is installed (its desktop file).
    std::string location;
    bool operator==(const InstalledApplication&) const = default;
};

struct LaunchResult {
    bool launched = false;
    // The process started, where the desktop starts one itself (an
    // application started over the session bus has none of ours).
    std::optional<std::int32_t> pid;
    // Why it did not start; empty when it did.
    std::string error;
};

class InstalledApplications {
public:
    using ListDone = std::function<void(std::vector<InstalledApplication>)>;
    virtual ~InstalledApplications() = default;

    // Lists, off the main thread, every application a launcher shows (a
    // user's own entry in place of the system one with the same id), and
    // hands the list to `done` on the main queue.
    virtual void list(ListDone done) = 0;
    // The installed application with this identifier, shown or not.
    virtual std::optional<InstalledApplication> find(const std::string& id) = 0;
    // Starts it as its entry says (its command with the field codes
    // expanded, never through a shell).
    virtual LaunchResult launch(const std::string& id) = 0;
};

// A desktop with no applications to list or start.
class NoInstalledApplications final : public InstalledApplications {
public:
    void list(ListDone done) override;
    std::optional<InstalledApplication> find(const std::string&) override { return std::nullopt; }
    LaunchResult launch(const std::string&) override { return {false, std::nullopt, "no applications"}; }
};

} // namespace halvorin::platform
