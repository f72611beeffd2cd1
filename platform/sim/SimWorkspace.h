// The simulated session: running and frontmost applications, own pid, Reduce Motion and beeps.
#pragma once

#include "platform/Workspace.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace halvorin::sim {

class Desktop;

class SimWorkspace final : public platform::Workspace {
public:
    static constexpr std::int32_t kDefaultOwnPid = 100;

    explicit SimWorkspace(Desktop& desktop) : m_desktop(desktop) {}

    std::vector<platform::RunningApplication> runningApplications() override;
    // None when no application was made frontmost or it has quit.
    std::optional<platform::RunningApplication> frontmostApplication() override;
    std::int32_t ownPid() override { return m_ownPid; }
    bool reduceMotion() override { return m_reduceMotion; }
    void beep() override { ++m_beeps; }

    void setOwnPid(std::int32_t pid) { m_ownPid = pid; }
    void setFrontmost(std::optional<std::int32_t> pid) { m_frontmost = pid; }
    std::optional<std::int32_t> frontmostPid() const { return m_frontmost; }
    void setReduceMotion(bool on) { m_reduceMotion = on; }
    int beepCount() const { return m_beeps; }

private:
    Desktop& m_desktop;
    std::int32_t m_ownPid = kDefaultOwnPid;
    std::optional<std::int32_t> m_frontmost;
    bool m_reduceMotion = false;
    int m_beeps = 0;
};

} // namespace halvorin::sim
