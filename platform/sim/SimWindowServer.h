// The simulated window list: the desktop's shown windows front to back, plus staged entries.
#pragma once

#include "platform/WindowServer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace halvorin::sim {

class Desktop;

class SimWindowServer final : public platform::WindowServer {
public:
    explicit SimWindowServer(Desktop& desktop) : m_desktop(desktop) {}

    // Every on-screen, unminimised window (higher layers first, then front to
    // back), with the staged entries merged in; nothing when staged to fail.
    std::optional<std::vector<platform::WindowInfo>> onScreenWindows() override;

    // Adds an entry to every later list. Without an index it goes in front of
    // the windows of its layer (an absent layer counts as 0); with one it
    // takes that place in the finished list (or the end).
    void addEntry(platform::WindowInfo entry, std::optional<std::size_t> index = std::nullopt);
    void clearEntries() { m_extras.clear(); }
    void setFails(bool fails) { m_fails = fails; }
    // How many lists were asked for, failed ones included.
    int callCount() const { return m_calls; }

private:
    struct Extra {
        platform::WindowInfo info;
        std::optional<std::size_t> index;
    };

    Desktop& m_desktop;
    std::vector<Extra> m_extras;
    bool m_fails = false;
    int m_calls = 0;
};

} // namespace halvorin::sim
