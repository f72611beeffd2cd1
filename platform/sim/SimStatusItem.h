// The simulated status item: records its glyph and builds its menu on request.
#pragma once

#include "platform/MainQueue.h"
#include "platform/Platform.h"
#include "platform/StatusItem.h"

#include <memory>
#include <string>

namespace halvorin::sim {

struct StatusItemState {
    bool hasButton = true;
    std::string symbolName;
    std::string accessibilityDescription;
    std::function<std::vector<platform::MenuItem>()> builder;
    std::function<void()> willOpen;
    bool alive = true;
    // The menu as a tray that reads it without opening it last saw it:
    // built on the main queue after each rebuild request.
    std::vector<platform::MenuItem> exported;
    int rebuildRequests = 0;

    // The user opens the menu: the items it shows.
    std::vector<platform::MenuItem> open() {
        if (willOpen) willOpen();
        return builder ? builder() : std::vector<platform::MenuItem>{};
    }
};

class SimStatusItem final : public platform::StatusItem {
public:
    explicit SimStatusItem(std::shared_ptr<StatusItemState> state) : m_state(std::move(state)) {}
    ~SimStatusItem() override { m_state->alive = false; }

    bool hasButton() const override { return m_state->hasButton; }
    void setSymbol(const std::string& symbolName, const std::string& accessibilityDescription) override {
        m_state->symbolName = symbolName;
        m_state->accessibilityDescription = accessibilityDescription;
    }
    void setMenuBuilder(std::function<std::vector<platform::MenuItem>()> builder) override {
        m_state->builder = std::move(builder);
    }
    void setMenuWillOpen(std::function<void()> hook) override { m_state->willOpen = std::move(hook); }
    void rebuildMenu() override {
        ++m_state->rebuildRequests;
        std::weak_ptr<StatusItemState> weak = m_state;
        platform::mainQueue().post([weak] {
            auto state = weak.lock();
            if (state && state->alive && state->builder) state->exported = state->builder();
        });
    }

private:
    std::shared_ptr<StatusItemState> m_state;
};

} // namespace halvorin::sim
