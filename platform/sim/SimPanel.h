// Simulated panels: what an overlay window would show, with content animations on the virtual clock.
#pragma once

#include "platform/Panel.h"
#include "platform/sim/VirtualMainQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvorin::sim {

// A content view that is only a name, so tests can tell views apart.
class SimView : public platform::View {
public:
    explicit SimView(std::string name = {}) : name(std::move(name)) {}
    std::string name;
};

class SimPanel;

// The panels a desktop made that still exist. Shared with the panels, so a
// panel that outlives its desktop does not reach into a dead one.
struct PanelRegistry {
    std::vector<SimPanel*> live;
    // Panels made so far: each panel's serial, which no later panel reuses
    // as the allocator may reuse its address.
    std::uint64_t made = 0;
};

class SimPanel final : public platform::Panel {
public:
    SimPanel(std::shared_ptr<VirtualMainQueue> queue, std::weak_ptr<PanelRegistry> registry);
    ~SimPanel() override;
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    void setFrame(const Rect& frame) override { m_frame = frame; }
    Rect frame() const override { return m_frame; }
    void setLevel(int level) override { m_level = level; }
    int level() const override { return m_level; }
    void setAlpha(double alpha) override { m_alpha = alpha; }
    double alpha() const override { return m_alpha; }
    void setIgnoresMouseEvents(bool ignores) override { m_ignoresMouse = ignores; }
    bool ignoresMouseEvents() const override { return m_ignoresMouse; }
    void setOnAllDesktops(bool all) override { m_onAllDesktops = all; }
    bool onAllDesktops() const { return m_onAllDesktops; }
    // Which panel of its desktop this is, counted from 1 in the order made.
    std::uint64_t serial() const { return m_serial; }

    void orderFrontRegardless() override { m_visible = true; }
    void orderOut() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }

    // A different view gets a fresh layer; the old layer's animations end
    // first, so their completions still run.
    void setContentView(std::shared_ptr<platform::View> view) override;
    std::shared_ptr<platform::View> contentView() const override { return m_contentView; }
    void setContentAlpha(double alpha) override { m_contentAlpha = alpha; }
    double contentAlpha() const override { return m_contentAlpha; }
    platform::LayerAnimations* contentLayer() override;

private:
    std::shared_ptr<VirtualMainQueue> m_queue;
    std::weak_ptr<PanelRegistry> m_registry;
    std::uint64_t m_serial = 0;
    Rect m_frame;
    int m_level = platform::panelLevel::kNormal;
    double m_alpha = 1;
    bool m_ignoresMouse = false;
    bool m_onAllDesktops = false;
    bool m_visible = false;
    std::shared_ptr<platform::View> m_contentView;
    double m_contentAlpha = 1;
    std::unique_ptr<platform::LayerAnimations> m_layer;
};

} // namespace halvorin::sim
