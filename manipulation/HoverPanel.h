// A panel that appears where the pointer hovers: looks at a bounded rate, a
// margin around the panel that keeps it, a delayed hide and fades out.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "manipulation/InputComponent.h"
#include "platform/Input.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"

#include <functional>
#include <memory>
#include <optional>

namespace halvorin {

// The life cycle the hover overlays share. The owner finds what its panel
// stands for under the pointer and shows it there; this decides when to look,
// when the pointer still counts as on the panel, and when the panel goes.
class HoverPanel {
public:
    struct Timing {
        // At most one look per interval, and only once the pointer has moved
        // this far (horizontal plus vertical distance) since the last; 0
        // looks wherever it is.
        double checkInterval = 0.06;
        double leastMove = 0;
        // The panel stays while the pointer is within this distance of it.
        double keepMargin = 0;
        double hideDelay = 0;
        double fadeOutDuration = 0;
        // With the picker open the panel goes with a fade (true) or at once.
        bool fadeForPicker = true;
        // Presses elsewhere that hide the panel.
        platform::EventMask hideMask = 0;
    };

    // Makes the panel (floating, on every desktop, taking clicks but never
    // the focus) at `initial`; nothing is watched until start().
    HoverPanel(const Timing& timing, Rect initial);
    ~HoverPanel();
    HoverPanel(const HoverPanel&) = delete;
    HoverPanel& operator=(const HoverPanel&) = delete;

    // The owner's part, each optional but `follow`.
    // Whether hover is looked at now at all; a hover it refuses does not
    // count towards the interval.
    std::function<bool()> listening;
    // Finds what the panel stands for at a point (Accessibility coordinates)
    // and shows the panel for it; false when nothing is there, which hides
    // the panel after the delay.
    std::function<bool(Point)> follow;
    // While true, the panel stays whatever the pointer and clicks do.
    std::function<bool()> held;
    // A shown panel begins to go.
    std::function<void()> leaving;
    // The panel has been ordered out.
    std::function<void()> gone;

    // Takes the hover and click monitors; with them held, does nothing.
    void start();
    // Releases them; the panel stays as it is.
    void stop();
    bool isRunning() const { return !m_monitors.empty(); }

    // One hover as the monitor delivers it (screen coordinates).
    void hovered(const platform::InputEvent& event);
    // The owner showed the panel: a fade-out under way leaves it up.
    void shown() { m_wanted = true; }
    // Hides the visible panel (unless held), fading it out or at once.
    void hide(bool animated);
    void scheduleHide();
    void cancelHide();
    bool fullyShown() const;
    bool hidePending() const { return m_hideTimer.has_value(); }

    platform::Panel& panel() { return *m_panel; }
    const platform::Panel& panel() const { return *m_panel; }

private:
    void check(Point p);
    bool isHeld() const { return held && held(); }

    Timing m_timing;
    std::unique_ptr<platform::Panel> m_panel;
    MonitorSet m_monitors;
    std::optional<double> m_lastCheck; // the event time of the last look
    Point m_lastPoint{-1, -1};
    std::optional<platform::TimerId> m_hideTimer;
    bool m_wanted = false;
    WeakSelf<HoverPanel> m_self;
};

} // namespace halvorin
