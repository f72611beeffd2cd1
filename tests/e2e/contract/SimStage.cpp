// The platform contract's stage on the simulated desktop: a fresh desktop
// per test with one other application, on the virtual clock.
#include "e2e/contract/Stage.h"

#include "engine/HotKeyCenter.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/WindowList.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

namespace halvorin::contract {

namespace {

constexpr std::int32_t kOtherPid = 500;
// Virtual seconds a condition may take to come true; nothing of the
// simulated desktop takes that long unless a test stages a delay.
constexpr double kVirtualTimeout = 5;
constexpr double kStep = 0.01;

class SimStage final : public Stage {
public:
    void begin() override {
        m_desktop = std::make_unique<sim::Desktop>();
        m_desktop->screens().add(kScreen, kScreen);
        m_desktop->addApplication(kOtherPid, "org.example.other", "Other");
        platform::install(m_desktop.get());
        resetSharedInstances();
        WindowList::reset();
        Prefs::registerDefaults();
        platform::defaults().set(Prefs::key::kAnimate, false);
    }
    void end() override {
        resetSharedInstances();
        WindowList::reset();
        platform::install(nullptr);
        m_desktop.reset();
    }

    platform::AXElement openWindow(const WindowSpec& spec) override {
        sim::Window& w = m_desktop->addWindow(kOtherPid, spec.frame);
        // No decorations here: the client's hints are the frame's.
        w.minSize = spec.minimum;
        w.resizeIncrements = spec.increments;
        w.frame.size = w.acceptedSize(spec.frame.size);
        return w.element();
    }
    platform::AXElement openDock(const Rect& frame) override {
        return m_desktop->addWindow(kOtherPid, frame, {}, sim::Window::Type::dock).element();
    }
    platform::AXElement openDesktopWindow(const Rect& frame) override {
        return m_desktop->addWindow(kOtherPid, frame, {}, sim::Window::Type::desktop).element();
    }
    std::optional<Rect> shownFrame(const platform::AXElement& window) override {
        const sim::Window* w = m_desktop->window(window);
        return w ? std::optional<Rect>(w->frame) : std::nullopt;
    }
    Size decorations(const platform::AXElement&) override { return {0, 0}; }
    void vanish(const platform::AXElement& window) override {
        if (sim::Window* w = m_desktop->window(window)) m_desktop->destroyWindow(*w);
    }
    void holdElsewhere(const Combination& c) override { m_desktop->hotKeys().holdElsewhere(c.keyCode, c.modifiers); }

    void settle() override { m_desktop->mainQueue().runPending(); }
    bool eventually(const std::function<bool()>& condition) override {
        for (double waited = 0;; waited += kStep) {
            settle();
            if (condition()) return true;
            if (waited >= kVirtualTimeout) return false;
            m_desktop->mainQueue().advance(kStep);
        }
    }
    bool honoursIncrements() const override { return true; }

private:
    std::unique_ptr<sim::Desktop> m_desktop;
};

} // namespace

std::unique_ptr<Stage> makeSimStage() { return std::make_unique<SimStage>(); }

} // namespace halvorin::contract
