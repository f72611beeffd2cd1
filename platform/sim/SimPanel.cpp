// Simulated panels and their content layers.
#include "platform/sim/SimPanel.h"

#include <algorithm>

namespace halvorin::sim {

SimPanel::SimPanel(std::shared_ptr<VirtualMainQueue> queue, std::weak_ptr<PanelRegistry> registry)
    : m_queue(std::move(queue)), m_registry(std::move(registry)) {
    if (auto r = m_registry.lock()) {
        r->live.push_back(this);
        // Serials start at 1; a panel made after its registry is gone keeps 0.
        m_serial = ++r->made;
    }
}

SimPanel::~SimPanel() {
    if (auto r = m_registry.lock()) std::erase(r->live, this);
}

void SimPanel::setContentView(std::shared_ptr<platform::View> view) {
    // Setting the same view again keeps the layer and its running animations.
    if (view == m_contentView) return;
    if (m_layer) {
        m_layer->removeAll();
        m_layer.reset();
    }
    m_contentView = std::move(view);
}

platform::LayerAnimations* SimPanel::contentLayer() {
    if (!m_contentView) return nullptr;
    // Made on first use and kept until a different view is set, which destroys it, so callers must
    // not hold the pointer beyond that.
    if (!m_layer) m_layer = std::make_unique<platform::LayerAnimations>(*m_queue);
    return m_layer.get();
}

} // namespace halvorin::sim
