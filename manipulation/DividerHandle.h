// The handle on the seam between two grouped windows: hovering the seam shows
// it, dragging it resizes both windows, a double-click splits them evenly and
// its round swap button exchanges them.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "manipulation/HandleView.h"
#include "manipulation/HoverPanel.h"
#include "manipulation/InputComponent.h"
#include "manipulation/SeamFinder.h"
#include "platform/Input.h"
#include "platform/Panel.h"

#include <memory>
#include <optional>

namespace halvorin {

// The seam handle's controller: follows the pointer over grouped windows,
// shows and hides the handle, and carries out its gestures.
class DividerHandle final : public InputComponent {
public:
    // Across the seam, whatever the seam's length.
    static constexpr double kThickness = 26;
    static constexpr double kInitialLength = 200;
    // Neither window gets narrower (or lower) than this while dragging.
    static constexpr double kMinimumPane = 280;
    // The handle stays while the pointer is within this distance of it.
    static constexpr double kKeepMargin = 8;
    static constexpr double kHideDelay = 0.3;
    static constexpr double kFadeInDuration = 0.15;
    static constexpr double kFadeOutDuration = 0.12;
    static constexpr double kCheckInterval = 0.06;
    // A click in another program's window hides the handle.
    static constexpr platform::EventMask kEventMask = platform::maskOf(platform::EventType::leftMouseDown);

    using Border = SeamFinder::Border;

    // Makes the panel and its view once; nothing is watched until start().
    DividerHandle();
    ~DividerHandle() override;
    DividerHandle(const DividerHandle&) = delete;
    DividerHandle& operator=(const DividerHandle&) = delete;

    // Takes the hover and click monitors; with them held, does nothing.
    void start() override;
    // Releases them, ends a drag in progress and hides the handle.
    void stop() override;
    bool isRunning() const override { return m_hover.isRunning(); }

    // For inspection.
    platform::Panel& panel() { return m_hover.panel(); }
    const HandleModel& model() const { return *m_model; }
    HandleView& handleView() { return *m_handleView; }
    const std::shared_ptr<platform::View>& view() const { return m_view; }
    const std::optional<Border>& border() const { return m_border; }
    bool dragging() const { return m_dragging; }
    bool hidePending() const { return m_hover.hidePending(); }

private:
    struct DragStart {
        Rect first;  // Accessibility coordinates
        Rect second; // Accessibility coordinates
        Rect panel;  // AppKit coordinates
    };

    // Shows the handle on the seam near p; false when there is none the
    // pointer can reach.
    bool follow(Point p);
    void show(const Border& b, double along);
    void beginDrag();
    void drag(Size translation);
    void endDrag();
    void rememberRatio();
    void equalize();
    void swap();

    std::shared_ptr<HandleModel> m_model;
    std::shared_ptr<HandleView> m_handleView;
    HoverPanel m_hover;
    std::shared_ptr<platform::View> m_view;
    std::optional<Border> m_border;
    bool m_dragging = false;
    SeamFinder m_seams;
    std::optional<DragStart> m_dragStart;
    WeakSelf<DividerHandle> m_self;
};

} // namespace halvorin
