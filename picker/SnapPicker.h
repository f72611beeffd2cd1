// The window picker's controller: opens the picker over a rectangle, lets the
// user choose a window (or an application) for it, hands the choice to the
// caller and closes the picker again.
#pragma once

#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "core/WindowAction.h"
#include "engine/AXWindow.h"
#include "picker/PickerItem.h"
#include "picker/PickerModel.h"
#include "platform/Input.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"
#include "platform/PanelAnimator.h"
#include "platform/Screens.h"
#include "platform/WindowCapture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin {

// One controller for the life of the process. Areas are Accessibility
// rectangles. Main thread only.
//
// What a pick does is the caller's `place`: it gets the chosen window once
// per pick (for a window, inside the pick, before the picker closes), and
// never when the picker is cancelled (Esc, a click outside, a new showing,
// any dismiss).
class SnapPicker {
public:
    using Place = std::function<void(const AXWindowRef&)>;

    static constexpr std::string_view kFillTitle = "Choose a window for this side";
    static constexpr std::string_view kSwitchTitle = "Switch this side to…";
    static constexpr double kFadeDuration = 0.18;
    // A pick leaves the view this long to start its fade before the panel closes.
    static constexpr double kPickCloseDelay = 0.06;
    // Live previews are at most this many points wide.
    static constexpr double kPreviewWidth = 640;
    // A window covering more than this share of the smaller of it and the
    // area decides whether the area is filled ...
    static constexpr double kDecidingOverlap = 0.3;
    // ... by matching the area within this many points.
    static constexpr double kFilledTolerance = 8;
    // Mouse downs anywhere else close the picker.
    static constexpr platform::EventMask kClickMask = platform::maskOf(platform::EventType::leftMouseDown) |
                                                      platform::maskOf(platform::EventType::rightMouseDown);

    static SnapPicker& shared();

    SnapPicker();
    ~SnapPicker();
    SnapPicker(const SnapPicker&) = delete;
    SnapPicker& operator=(const SnapPicker&) = delete;

    // Offers the other windows for the region `action` gives on `display`.
    // Nothing when the action has no region there or, without `force`,
    // another window already fills it. A pick puts the chosen window into
    // that region, split by the pair's remembered ratio when the action is a
    // half and `excluding` is the window that stays.
    void showFilling(WindowAction action, const platform::Screen& display, const AXWindowRef& excluding, bool force);
    // Closes any open picker at once and opens one over `area`. Nothing opens
    // when there is no other window and no application to offer.
    void showArea(const Rect& area, std::string title, const std::vector<AXWindowRef>& excluding, const Place& place);
    // The switch-side picker over `window`: a pick takes its frame (as read
    // now) and its place in its snap group. Nothing when the frame cannot be read.
    void replace(const AXWindowRef& window);
    // Closes the picker if one is open, with a fade or at once. Key capture
    // and the click monitor are released either way.
    void dismiss(bool animated);

    // The open picker's panel; null when closed (also while the last one fades out).
    platform::Panel* panel() const { return m_panel.get(); }
    // The open picker's model; null when closed.
    const std::shared_ptr<PickerModel>& model() const { return m_model; }

    // True when a visible window other than `besides` already fills `area`:
    // the frontmost window that overlaps the area by more than 0.3 of the
    // smaller surface decides, by matching the area within 8 points.
    static bool regionIsFilled(const Rect& area, const AXWindowRef& besides);

private:
    // The panel over `area` showing `model`, fading in, with key capture and
    // the click monitor.
    void present(const std::shared_ptr<PickerModel>& model, const Rect& area, const Place& place);
    void pick(const PickerItem& item, const Rect& area, const Place& place);
    void startKeyCapture();
    void stopKeyCapture();
    bool tapKey(const platform::InputEvent& event);
    // Starts the live previews of a showing: every window card's picture,
    // captured concurrently, each applied to the model as it arrives.
    void loadThumbnails(const std::shared_ptr<PickerModel>& model);
    // The divider ratio remembered for the staying and the picked window's
    // applications, for the halves only.
    static std::optional<double> rememberedSplit(const AXWindowRef& staying, const AXWindowRef& picked,
                                                 WindowAction action);
    // Keeps a closed panel until the main queue's next turn, so that a view
    // whose own click closed the picker is not destroyed under its feet.
    void retire(std::unique_ptr<platform::Panel> panel);

    std::unique_ptr<platform::Panel> m_panel;
    std::shared_ptr<PickerModel> m_model;
    std::optional<platform::MonitorToken> m_clickMonitor;
    std::optional<platform::MonitorToken> m_keyTap;
    // The open showing's preview captures.
    platform::CaptureCancelRef m_previewCaptures;

    platform::MainQueue& m_queue;
    platform::PanelAnimator m_animator;
    // Panels fading out, until their fade ends.
    std::vector<std::unique_ptr<platform::Panel>> m_closing;
    // Callbacks hold this weakly and do nothing once the controller is gone.
    WeakSelf<SnapPicker> m_self;
};

} // namespace halvorin
