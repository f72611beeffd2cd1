// The simulated status item: records its glyph and builds its menu on request.
#pragma once

#include "platform/StatusItem.h"

#include <memory>
#include <string>

namespace halvorin::sim {

struct StatusItemState {
    bool hasButton = true;
    std::string symbolName;
    std::string accessibilityDescription;
    std::function<std::vector<platform::MenuItem>()> builder;
    bool alive = true;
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

private:
    std::shared_ptr<StatusItemState> m_state;
};

} // namespace halvorin::sim
