// The simulated session: running and frontmost applications, own pid, Reduce Motion and beeps.
#pragma once

#include "platform/Workspace.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::sim {

// Stands in for the session around the program: applications come from the desktop, which is held
// by reference and must outlive this object, while the other answers are values kept here. Tests
// change most of those values through setters, and the next query returns the new value. Nothing
// is announced when one changes. Beeps are only counted.
class Desktop;

class SimWorkspace final : public platform::Workspace {
public:
    static constexpr std::int32_t kDefaultOwnPid = 100;

    explicit SimWorkspace(Desktop& desktop) : m_desktop(desktop) {}

    std::vector<platform::RunningApplication> runningApplications() override;
    // None when no application was made frontmost or it has quit.
    std::optional<platform::RunningApplication> frontmostApplication() override;
    // Not checked against the desktop, so this pid need not belong to an application there.
    std::int32_t ownPid() override { return m_ownPid; }
    bool reduceMotion() override { return m_reduceMotion; }
    std::string reduceMotionSetting() override { return m_reduceMotionSetting; }
    void beep() override { ++m_beeps; }
    std::string desktopName() override { return m_desktopName; }
    std::string windowManagerName() override { return m_windowManagerName; }
    std::string displayServer() override { return "Simulated display"; }
    std::string operatingSystem() override { return "Simulated system 1.0"; }
    // Looks only at what install() recorded; an application running on the desktop is not found
    // here unless it was installed as well.
    std::optional<std::string> applicationName(const std::string& bundleIdentifier) override {
        auto it = m_installed.find(bundleIdentifier);
        if (it == m_installed.end()) return std::nullopt;
        return it->second;
    }

    void setDesktopName(std::string name) { m_desktopName = std::move(name); }
    void setWindowManagerName(std::string name) { m_windowManagerName = std::move(name); }
    // An installed application, running or not.
    void install(const std::string& bundleIdentifier, std::string name) {
        // Installing the same identifier again replaces the earlier name.
        m_installed[bundleIdentifier] = std::move(name);
    }

    void setOwnPid(std::int32_t pid) { m_ownPid = pid; }
    // Accepts a pid that the desktop does not know; frontmostApplication() then gives none until
    // such an application exists, while frontmostPid() still returns the pid. Passing nullopt
    // clears it.
    void setFrontmost(std::optional<std::int32_t> pid) { m_frontmost = pid; }
    std::optional<std::int32_t> frontmostPid() const { return m_frontmost; }
    void setReduceMotion(bool on) { m_reduceMotion = on; }
    void setReduceMotionSetting(std::string name) { m_reduceMotionSetting = std::move(name); }
    int beepCount() const { return m_beeps; }

private:
    Desktop& m_desktop;
    std::int32_t m_ownPid = kDefaultOwnPid;
    std::optional<std::int32_t> m_frontmost;
    bool m_reduceMotion = false;
    // Empty until a test sets it, and independent of the flag above: setting one leaves the other
    // as it was.
    std::string m_reduceMotionSetting;
    int m_beeps = 0;
    std::string m_desktopName = "Simulated";
    std::string m_windowManagerName = "Simulated WM";
    std::map<std::string, std::string> m_installed;
};

} // namespace halvorin::sim
