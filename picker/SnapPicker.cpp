// The picker controller: collecting and ranking the candidates, the panel and
// its fades, key capture, clicks outside, and what a pick does.
#include "picker/SnapPicker.h"

#include "core/Geometry.h"
#include "engine/Display.h"
#include "engine/PairMemory.h"
#include "engine/SharedInstance.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "picker/AppIndex.h"
#include "picker/LaunchPlacer.h"
#include "picker/PickerItems.h"
#include "picker/PickerViews.h"
#include "picker/UsageTracker.h"
#include "picker/WindowCapture.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace halvorin {

namespace {

using platform::ax::kMain;
using platform::ax::kMinimized;
using platform::ax::kRaise;
using platform::ax::kTitle;

// Core Animation's ease-in: slow start, full speed at the end.
constexpr platform::TimingCurve kEaseIn{0.42, 0, 1, 1};

// Asks the workspace for its list on every call, which is why collectOffer builds a map instead
// when it has many windows to look up.
std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) {
    for (auto& app : platform::workspace().runningApplications())
        if (app.pid == pid) return app;
    return std::nullopt;
}

std::optional<std::string> bundleIdentifier(const std::optional<platform::RunningApplication>& app) {
    if (!app || app->bundleIdentifier.empty()) return std::nullopt;
    return app->bundleIdentifier;
}

std::optional<std::string> bundleIdentifier(const AXWindowRef& window) {
    return window ? bundleIdentifier(runningApplication(window->pid())) : std::nullopt;
}

bool isExcluded(const AXWindow& window, const std::vector<AXWindowRef>& excluding) {
    // Windows are matched with sameElement, not by pointer, so a different AXWindow object for the
    // same element still counts. Null entries match nothing.
    return std::any_of(excluding.begin(), excluding.end(),
                       [&](const AXWindowRef& e) { return e && e->sameElement(window); });
}

// How often `bundleID` was grouped with the application `partner`, from
// "pairCounts"; 0 unless the stored value is a dictionary of integers.
int pairCount(const std::string& partner, const std::string& bundleID) {
    auto stored = platform::defaults().object(PairMemory::pairKey);
    if (!stored || !stored->is_object()) return 0;
    // One value that is no integer voids the whole dictionary: with 3 under one key and a text
    // under another, both pairs count 0.
    for (const auto& [key, value] : stored->items())
        if (!value.is_number_integer()) return 0;
    auto it = stored->find(partner + "|" + bundleID);
    if (it == stored->end()) return 0;
    // Counts beyond an int's range are not counts this program wrote.
    auto count = it->get<long long>();
    // Negative counts become 0 and 5,000,000 becomes 1,000,000, so the narrowing to int cannot
    // overflow.
    return static_cast<int>(std::clamp<long long>(count, 0, 1'000'000));
}

double usage(const std::optional<std::string>& bundleID, double now) {
    if (!bundleID) return 0;
    const auto& scores = UsageTracker::shared().scores();
    auto it = scores.find(*bundleID);
    if (it == scores.end()) return 0;
    // A score that is no number would leave the applications' sort without an order.
    const double value = it->second.value(now);
    return std::isnan(value) ? 0 : value;
}

// Gives nullopt both when the attribute cannot be read and when its value is not text;
// collectOffer shows either as an empty title.
std::optional<std::string> titleOf(const AXWindow& window) {
    platform::AXValue value;
    if (platform::accessibility().copyAttributeValue(window.element(), kTitle, value) != platform::AXError::success)
        return std::nullopt;
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// What the picker can offer besides the windows in `excluding`, read now.
PickerOffer collectOffer(const std::vector<AXWindowRef>& excluding, double now) {
    PickerOffer offer;
    // The running applications, asked for once for all the windows.
    std::map<std::int32_t, platform::RunningApplication> running;
    for (auto& app : platform::workspace().runningApplications()) running.emplace(app.pid, std::move(app));
    auto ownerOf = [&running](const AXWindowRef& window) -> std::optional<platform::RunningApplication> {
        if (!window) return std::nullopt;
        auto it = running.find(window->pid());
        if (it == running.end()) return std::nullopt;
        return it->second;
    };

    for (auto& window : AXWindow::allVisible()) {
        if (isExcluded(*window, excluding)) continue;
        std::string title = titleOf(*window).value_or("");
        // Title and owner have to be taken before the next statement, which moves the window away.
        auto owner = ownerOf(window);
        offer.windows.push_back({std::move(window), std::move(title), std::move(owner)});
    }
    // The windows that stay are looked up in the same map; one whose application is not running or
    // has no identifier adds nothing.
    for (const auto& window : excluding)
        if (auto id = bundleIdentifier(ownerOf(window))) offer.stayingIDs.push_back(*id);

    AppIndex::shared().refreshIfNeeded();
    offer.apps = AppIndex::shared().apps;
    // The time is captured once, so all scores in this offer are taken at the same moment and can
    // be compared.
    offer.usage = [now](const std::string& bundleID) { return usage(bundleID, now); };
    offer.pairCount = pairCount;
    // The factory is looked up when an icon is asked for, so no reference to it is kept in the
    // offer.
    offer.icon = [](const platform::RunningApplication& app) { return PickerViews::current().appIcon(app); };
    offer.installedIcon = [](const AppIndex::App& app) { return PickerViews::current().installedAppIcon(app.icon); };
    return offer;
}

KeyPress keyPressFrom(const platform::InputEvent& event) {
    KeyPress key;
    key.keyCode = event.keyCode;
    key.modifierFlags = event.modifierFlags;
    // Without text, characters is left as a new KeyPress has it, and the key is told by its code
    // alone.
    if (!event.charactersIgnoringModifiers.empty()) key.characters = event.charactersIgnoringModifiers;
    return key;
}

} // namespace

SnapPicker& SnapPicker::shared() { return SharedInstance<SnapPicker>::get(); }

SnapPicker::SnapPicker() : m_queue(platform::mainQueue()), m_animator(m_queue), m_self(this) {
    // Group raises wait while the picker is open. The check asks whichever
    // picker exists at the time, so it outlives this one.
    SnapGroups::setPickerOpenCheck([] {
        const SnapPicker* picker = SharedInstance<SnapPicker>::existing();
        return picker && picker->panel();
    });
}

SnapPicker::~SnapPicker() {
    // The desktop would otherwise keep calling into a controller that is gone.
    if (platform::isInstalled()) {
        stopKeyCapture();
        if (m_clickMonitor) platform::current().input().removeMonitor(*m_clickMonitor);
    }
}

// The first window that overlaps enough decides, and later ones are not looked at. An 800 by 600
// area with a 400 by 300 window wholly inside has a ratio of 1, so that window decides, and as its
// frame is not the area's the answer is false.
bool SnapPicker::regionIsFilled(const Rect& area, const AXWindowRef& besides) {
    for (const auto& window : AXWindow::allVisible()) {
        if (besides && window->sameElement(*besides)) continue;
        auto frame = window->readFrame();
        if (!frame) continue;
        const Rect overlap = frame->intersection(area);
        if (overlap.isNull()) continue;
        // Keeps the division below from a zero area; written as a negated test, it also skips
        // sizes that are NaN.
        if (!(frame->width() > 0 && frame->height() > 0 && area.width() > 0 && area.height() > 0)) continue;
        const double smaller = std::min(frame->width() * frame->height(), area.width() * area.height());
        if (overlap.width() * overlap.height() / smaller > kDecidingOverlap)
            return Geometry::approxEqual(*frame, area, kFilledTolerance);
    }
    return false;
}

void SnapPicker::showFilling(WindowAction action, const platform::Screen& display, const AXWindowRef& excluding,
                             bool force) {
    const Rect visible = Display::flip(display.visibleFrame);
    auto target = Geometry::rect(action, visible, Rect::zero(), WindowManager::gap());
    // A gap that leaves no room gives the null rectangle: no place to show a panel.
    if (!target || target->isNull()) return;
    // The window just placed is passed over in this test, so it cannot count as filling the spot.
    // With force set, the test is skipped altogether.
    if (!force && regionIsFilled(*target, excluding)) return;

    std::vector<AXWindowRef> excluded;
    if (excluding) excluded.push_back(excluding);
    // Everything is captured by value because this runs after showFilling has returned, when a
    // card is picked or handed to the launcher.
    Place place = [action, display, staying = excluding](const AXWindowRef& picked) {
        if (!picked) return;
        if (staying) {
            // With a remembered ratio both windows move, the staying one too, so that they share
            // the screen at that ratio. Otherwise only the picked window moves, by the plain
            // action further down.
            if (auto ratio = rememberedSplit(staying, picked, action)) {
                const bool vertical = action == WindowAction::leftHalf || action == WindowAction::rightHalf;
                auto [first, second] = Geometry::split(Display::flip(display.visibleFrame), *ratio, vertical,
                                                       WindowManager::gap());
                // For the left or top half the picked window is the first of the pair, for the
                // right or bottom half the second. rememberedSplit orders the pair by the same
                // rule, and the ratio fits only while the two agree.
                const bool pickedFirst = action == WindowAction::leftHalf || action == WindowAction::topHalf;
                const AXWindowRef& firstWindow = pickedFirst ? picked : staying;
                const AXWindowRef& secondWindow = pickedFirst ? staying : picked;
                WindowManager::shared().move({{firstWindow, first}, {secondWindow, second}}, true,
                                             SnapshotAnimator::Style::normal);
                return;
            }
        }
        WindowManager::shared().perform(action, picked);
    };
    showArea(*target, std::string(kFillTitle), excluded, place);
}

std::optional<double> SnapPicker::rememberedSplit(const AXWindowRef& staying, const AXWindowRef& picked,
                                                  WindowAction action) {
    using W = WindowAction;
    // Only the four halves leave exactly one seam between two windows; any other action has no
    // ratio to look up.
    if (action != W::leftHalf && action != W::rightHalf && action != W::topHalf && action != W::bottomHalf)
        return std::nullopt;
    const bool pickedFirst = action == W::leftHalf || action == W::topHalf;
    const AXWindowRef& first = pickedFirst ? picked : staying;
    const AXWindowRef& second = pickedFirst ? staying : picked;
    const auto seam = action == W::leftHalf || action == W::rightHalf ? PairMemory::Seam::vertical
                                                                      : PairMemory::Seam::horizontal;
    return PairMemory::ratio(bundleIdentifier(first), bundleIdentifier(second), seam);
}

void SnapPicker::replace(const AXWindowRef& window) {
    if (!window) return;
    auto position = window->position();
    auto size = window->size();
    if (!position || !size) return;
    // The frame is fixed now, so the replacement gets this place even if the old window moves
    // while the picker is open.
    const Rect frame(*position, *size);
    Place place = [old = window, frame](const AXWindowRef& picked) {
        if (!picked) return;
        SnapGroups::shared().replace(old, picked);
        WindowManager::shared().move({{picked, frame}}, true, SnapshotAnimator::Style::normal);
    };
    // Excluding the old window keeps it off the cards and makes its application a staying one: it
    // is not offered to launch, though its other windows still are.
    showArea(frame, std::string(kSwitchTitle), {window}, place);
}

void SnapPicker::showArea(const Rect& area, std::string title, const std::vector<AXWindowRef>& excluding,
                          const Place& place) {
    // The earlier picker has to go first: present overwrites m_panel and the click monitor, and
    // startKeyCapture does nothing while a tap exists. It closes even if there turns out to be
    // nothing to offer.
    dismiss(false);
    const PickerOffer offer = collectOffer(excluding, m_queue.wallClock());
    if (offer.windows.empty() && offer.apps.empty()) return;

    PickerCards cards = makePickerCards(offer);
    auto model = std::make_shared<PickerModel>(std::move(cards.items), cards.suggestedCount);
    model->title = std::move(title);
    // Without windows the normal view would have only the tile to show, so the picker opens
    // straight on the applications.
    if (offer.windows.empty()) model->startBrowsing();
    model->previewsEnabled = CapturePermission::preflight();
    present(model, area, place);
}

void SnapPicker::present(const std::shared_ptr<PickerModel>& model, const Rect& area, const Place& place) {
    // The model is held by this controller and holds these callbacks, and the monitors can fire
    // late, so they all take a weak handle and do nothing once the controller is gone.
    auto weak = m_self.handle();
    model->onPick = [weak, area, place](const PickerItem& item) {
        if (auto* self = weak.lock()) self->pick(item, area, place);
    };
    model->onCancel = [weak] {
        if (auto* self = weak.lock()) self->dismiss(true);
    };
    model->onEnablePreviews = [weak] {
        if (auto* self = weak.lock()) self->dismiss(true);
        CapturePermission::request();
    };

    auto panel = platform::current().makePanel();
    // The area is in the coordinates that showFilling got by flipping the screen's frame; the
    // panel takes the unflipped ones, so it is flipped back.
    panel->setFrame(Display::flip(area));
    panel->setLevel(platform::panelLevel::kFloating);
    panel->setOnAllDesktops(true);
    panel->setContentView(PickerViews::current().makePickerView(model));
    std::weak_ptr<PickerModel> weakModel = model;
    panel->setKeyHandler([weakModel](const platform::InputEvent& event) {
        auto model = weakModel.lock();
        return model && event.type == platform::EventType::keyDown && model->handleKey(keyPressFrom(event));
    });
    // Fully transparent before it is ordered front, or it would flash at full strength ahead of
    // the fade.
    panel->setAlpha(0);
    panel->orderFrontRegardless();
    m_animator.animate(*panel, std::nullopt, 1.0, kFadeDuration, platform::TimingCurve::easeOut());

    // Posted, so that the view first exists with appeared false and then sees it change, which
    // gives it something to animate.
    m_queue.post([weakModel] {
        if (auto model = weakModel.lock()) model->setAppeared(true);
    });

    m_clickMonitor = platform::current().input().addGlobalMonitor(kClickMask, [weak](const platform::InputEvent&) {
        if (auto* self = weak.lock()) self->dismiss(true);
    });
    // From here on panel() is set and the check installed in the constructor reports an open
    // picker. m_model is set before key capture starts because tapKey reads it.
    m_panel = std::move(panel);
    m_model = model;
    startKeyCapture();
    loadThumbnails(model);
}

namespace {

// One showing's live previews: the windows that can be captured, once
// listed, and the cards wanted before the list came.
struct PreviewCaptures {
    std::map<int, std::uint32_t> numbers; // window number by item id
    std::optional<std::map<std::uint32_t, Rect>> listed;
    std::vector<int> waiting;
};

// Runs in two phases. Until the window list has arrived, ids are only parked; afterwards each id
// is followed from card to window number to listed frame, and a card that fails either lookup
// simply keeps no preview.
void capturePreviews(const std::shared_ptr<PreviewCaptures>& captures, const std::vector<int>& ids,
                     const std::weak_ptr<PickerModel>& weakModel, const platform::CaptureCancelRef& cancel) {
    if (cancel->cancelled() || weakModel.expired()) return;
    if (!captures->listed) {
        captures->waiting.insert(captures->waiting.end(), ids.begin(), ids.end());
        return;
    }
    for (int id : ids) {
        auto number = captures->numbers.find(id);
        if (number == captures->numbers.end()) continue;
        auto window = captures->listed->find(number->second);
        if (window == captures->listed->end()) continue;
        const auto display = Display::bestForAX(window->second);
        // Falls back to 1 if no display is found or its scale is not positive. The same scale goes
        // to windowPreview, which turns pixels back into points: 600 pixels at scale 2 are 300
        // points wide.
        const double scale = display && display->scale > 0 ? display->scale : 1;
        // The window's own pixels, at most kPreviewWidth points wide;
        // never more pixels than the window has.
        const int maxPixels = static_cast<int>(SnapPicker::kPreviewWidth * scale);
        platform::windowCapture().captureWindow(
            window->first, maxPixels,
            [id, weakModel, scale](const platform::CapturedImageRef& picture) {
                // A model released since (the picker closed) shows nothing.
                auto model = weakModel.lock();
                if (!model || !picture) return;
                model->setThumbnail(id, PickerViews::current().windowPreview(picture, scale));
            },
            cancel);
    }
}

} // namespace

void SnapPicker::loadThumbnails(const std::shared_ptr<PickerModel>& model) {
    // Returning here leaves onPreviewsWanted at its default, which does nothing, so wanted ids are
    // noted but not captured.
    if (!model || !model->previewsEnabled) return;
    // Shared between the callback for wanted cards and the one for the window list, either of
    // which may run first.
    auto captures = std::make_shared<PreviewCaptures>();
    for (const PickerItem& item : model->items())
        if (item.window)
            if (auto number = item.window->windowNumber(); number && *number != 0) captures->numbers[item.id] = *number;
    if (captures->numbers.empty()) return;

    // This showing's captures; a later showing or the close gives them up.
    auto cancel = std::make_shared<platform::CaptureCancel>();
    // Kept so that dismiss can cancel this showing's captures; the callbacks hold their own
    // reference to the same flag.
    m_previewCaptures = cancel;
    std::weak_ptr<PickerModel> weakModel = model;
    // Only the cards the view shows are captured, as they come into view.
    model->onPreviewsWanted = [captures, weakModel, cancel](const std::vector<int>& ids) {
        capturePreviews(captures, ids, weakModel, cancel);
    };
    // Catches up on cards the view wanted while it was being made, before this callback was
    // installed. The list is not there yet, so they are parked.
    capturePreviews(captures, model->wantedPreviews(), weakModel, cancel);
    platform::windowCapture().shareableWindows(
        [captures, weakModel, cancel](std::optional<std::vector<platform::ShareableWindow>> windows) {
            if (!windows || cancel->cancelled() || weakModel.expired()) return;
            // Set even for an empty list, since having a value is what tells capturePreviews to
            // stop parking ids.
            captures->listed.emplace();
            for (const platform::ShareableWindow& window : *windows) (*captures->listed)[window.number] = window.frame;
            // Takes the parked ids and leaves the list empty, so they are not handed over twice.
            capturePreviews(captures, std::exchange(captures->waiting, {}), weakModel, cancel);
        },
        cancel);
}

void SnapPicker::pick(const PickerItem& item, const Rect& area, const Place& place) {
    // Taken before anything else, because place may open another picker and m_model would then be
    // that one's model.
    std::shared_ptr<PickerModel> picked = m_model;
    if (picked) picked->setPickedID(item.id);
    UsageTracker::shared().record(item.bundleID, UsageTracker::kPickWeight);

    if (const AXWindowRef& window = item.window) {
        auto& ax = platform::accessibility();
        // A minimized window is brought back before it is made main and raised, so that the later
        // steps act on a window that is on screen.
        if (window->isMinimized()) ax.setAttributeValue(window->element(), kMinimized, platform::AXValue(false));
        ax.setAttributeValue(window->element(), kMain, platform::AXValue(true));
        ax.performAction(window->element(), kRaise);
        // The application is brought to the front only if its process is still listed as running.
        if (runningApplication(window->pid()))
            ax.setAttributeValue(ax.application(window->pid()), platform::ax::kFrontmost, platform::AXValue(true));
        if (place) place(window);
    } else if (item.appURL && item.bundleID) {
        // There is no window yet, so place is passed on to the launcher instead of being called
        // here.
        LaunchPlacer::launch(*item.appURL, *item.bundleID, item.appName, area, place);
    }

    // Closes the picker that was picked from: when `place` has already opened
    // another one (a fill that asks for the next spot), that one stays.
    auto weak = m_self.handle();
    std::weak_ptr<PickerModel> weakModel = picked;
    m_queue.after(kPickCloseDelay, [weak, weakModel] {
        auto* self = weak.lock();
        if (!self) return;
        auto model = weakModel.lock();
        // If place opened picker B after a pick in A, m_model is B's and the timer leaves it open.
        // If the picker was closed during the delay, m_model is null and nothing is left to do.
        if (!model || self->m_model != model) return;
        self->dismiss(true);
    });
}

void SnapPicker::startKeyCapture() {
    // One tap at a time: a second would replace the stored token, and the first could no longer be
    // removed.
    if (m_keyTap) return;
    auto weak = m_self.handle();
    m_keyTap = platform::current().input().addKeyTap([weak](const platform::InputEvent& event) {
        auto* self = weak.lock();
        return self && self->tapKey(event);
    });
}

void SnapPicker::stopKeyCapture() {
    if (!m_keyTap) return;
    platform::current().input().removeTap(*m_keyTap);
    m_keyTap.reset();
}

bool SnapPicker::tapKey(const platform::InputEvent& event) {
    // Other events are reported as not used, so a key's release passes through even when its press
    // was taken.
    if (event.type != platform::EventType::keyDown) return false;
    // Held for the call: the key may close the picker, which drops the model.
    std::shared_ptr<PickerModel> model = m_model;
    return model && model->handleKey(keyPressFrom(event));
}

void SnapPicker::dismiss(bool animated) {
    // Key tap, captures and click monitor are released before the panel is checked, so they go
    // even when no panel is open. Each is reset afterwards, which makes repeated calls harmless.
    stopKeyCapture();
    if (m_previewCaptures) {
        // Captures of a picker that closed would only cost time.
        m_previewCaptures->cancel();
        m_previewCaptures.reset();
    }
    if (m_clickMonitor) {
        platform::current().input().removeMonitor(*m_clickMonitor);
        m_clickMonitor.reset();
    }
    if (!m_panel) return;
    // Moving the panel out leaves m_panel null, so the picker counts as closed at once and a new
    // one can open while this one fades.
    std::unique_ptr<platform::Panel> panel = std::move(m_panel);
    m_model.reset();
    if (!animated) {
        // Ends a fade-in still running, so that nothing animates a panel on its way out.
        m_animator.animate(*panel, std::nullopt, panel->alpha(), 0, platform::TimingCurve::linear());
        panel->orderOut();
        retire(std::move(panel));
        return;
    }
    // A fading panel still exists on screen, so it must neither act on keys nor catch clicks meant
    // for what lies beneath.
    panel->setKeyHandler(nullptr);
    panel->setIgnoresMouseEvents(true);
    // m_closing owns the panel during the fade, and several can be fading at once; the callback
    // uses this raw pointer only to find its own among them.
    platform::Panel* fading = panel.get();
    m_closing.push_back(std::move(panel));
    auto weak = m_self.handle();
    m_animator.animate(*fading, std::nullopt, 0.0, kFadeDuration, kEaseIn, [weak, fading] {
        auto* self = weak.lock();
        if (!self) return;
        auto& closing = self->m_closing;
        auto it = std::find_if(closing.begin(), closing.end(), [fading](const auto& p) { return p.get() == fading; });
        if (it == closing.end()) return;
        // Ownership is taken out before the entry is erased; erasing first would destroy the panel
        // before it is ordered out and retired.
        std::unique_ptr<platform::Panel> done = std::move(*it);
        closing.erase(it);
        done->orderOut();
        self->retire(std::move(done));
    });
}

void SnapPicker::retire(std::unique_ptr<platform::Panel> panel) {
    // Shared so the block stays copyable; the panel goes when the block has run.
    std::shared_ptr<platform::Panel> kept = std::move(panel);
    // The empty block exists only to hold the panel until a later turn of the queue. The caller
    // may be running inside that panel's own key handler or fade callback, where destroying it
    // would pull the ground from under running code.
    m_queue.post([kept] {});
}

} // namespace halvorin
