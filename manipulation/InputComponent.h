// What the six input components share: each acquires its monitors in
// `start` and releases them in `stop`; starting twice keeps the first start.
#pragma once

#include "platform/Input.h"
#include "platform/Platform.h"

#include <vector>

namespace halvorin {

class InputComponent {
public:
    virtual ~InputComponent() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The monitors a component holds, handed back to the input that gave them.
class MonitorSet {
public:
    MonitorSet() = default;
    MonitorSet(const MonitorSet&) = delete;
    MonitorSet& operator=(const MonitorSet&) = delete;
    // Only to the input that gave them, while it exists.
    ~MonitorSet() {
        if (m_input && platform::isInstalled() && &platform::current().input() == m_input) removeAll();
    }

    bool empty() const { return m_tokens.empty(); }
    // The platform's input, which the monitors added next come from.
    platform::Input& input() {
        m_input = &platform::current().input();
        return *m_input;
    }
    void add(platform::MonitorToken token) { m_tokens.push_back(token); }
    void removeAll() {
        if (m_input)
            for (platform::MonitorToken token : m_tokens) m_input->removeMonitor(token);
        m_tokens.clear();
    }

private:
    platform::Input* m_input = nullptr;
    std::vector<platform::MonitorToken> m_tokens;
};

} // namespace halvorin
