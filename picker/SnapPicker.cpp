// The picker controller: collecting and ranking the candidates, the panel and
// its fades, key capture, clicks outside, and what a pick does.
#include "picker/SnapPicker.h"

#include "core/Geometry.h"
#include "core/PickerRanking.h"
#include "engine/Display.h"
#include "engine/PairMemory.h"
#include "engine/SharedInstance.h"
#include "engine/SnapGroups.h"
#include "engine/WindowManager.h"
#include "picker/PickerViews.h"
#include "picker/StandInPicker.h"
#include "picker/UsageTracker.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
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
    return std::any_of(excluding.begin(), excluding.end(),
                       [&](const AXWindowRef& e) { return e && e->sameElement(window); });
}

// How often `bundleID` was grouped with the application `partner`, from
// "pairCounts"; 0 unless the stored value is a dictionary of integers.
int pairCount(const std::string& partner, const std::string& bundleID) {
    auto stored = platform::defaults().object(PairMemory::pairKey);
    if (!stored || !stored->is_object()) return 0;
    for (const auto& [key, value] : stored->items())
        if (!value.is_number_integer()) return 0;
    auto it = stored->find(partner + "|" + bundleID);
    if (it == stored->end()) return 0;
    // Counts beyond an int's range are not counts this program wrote.
    auto count = it->get<long long>();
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

std::optional<std::string> titleOf(const AXWindow& window) {
    platform::AXValue value;
    if (platform::accessibility().copyAttributeValue(window.element(), kTitle, value) != platform::AXError::success)
        return std::nullopt;
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// Application names in ascending order, ignoring the case of ASCII letters.
bool nameBefore(const std::string& a, const std::string& b) {
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
}

KeyPress keyPressFrom(const platform::InputEvent& event) {
    KeyPress key;
    key.keyCode = event.keyCode;
    key.modifierFlags = event.modifierFlags;
    if (!event.charactersIgnoringModifiers.empty()) key.characters = event.charactersIgnoringModifiers;
    return key;
}

} // namespace

SnapPicker& SnapPicker::shared() { return SharedInstance<SnapPicker>::get(); }

SnapPicker::SnapPicker()
    : m_queue(platform::mainQueue()), m_animator(m_queue), m_self(std::make_shared<SnapPicker*>(this)) {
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

bool SnapPicker::regionIsFilled(const Rect& area, const AXWindowRef& besides) {
    for (const auto& window : AXWindow::allVisible()) {
        if (besides && window->sameElement(*besides)) continue;
        auto frame = window->readFrame();
        if (!frame) continue;
        const Rect overlap = frame->intersection(area);
        if (overlap.isNull()) continue;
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
    if (!force && regionIsFilled(*target, excluding)) return;

    std::vector<AXWindowRef> excluded;
    if (excluding) excluded.push_back(excluding);
    Place place = [action, display, staying = excluding](const AXWindowRef& picked) {
        if (!picked) return;
        if (staying) {
            if (auto ratio = rememberedSplit(staying, picked, action)) {
                const bool vertical = action == WindowAction::leftHalf || action == WindowAction::rightHalf;
                auto [first, second] = Geometry::split(Display::flip(display.visibleFrame), *ratio, vertical,
                                                       WindowManager::gap());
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
    showArea(*target, std::string(kFillTitle), excluded, std::move(place));
}

std::optional<double> SnapPicker::rememberedSplit(const AXWindowRef& staying, const AXWindowRef& picked,
                                                  WindowAction action) {
    using W = WindowAction;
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
    const Rect frame(*position, *size);
    Place place = [old = window, frame](const AXWindowRef& picked) {
        if (!picked) return;
        SnapGroups::shared().replace(old, picked);
        WindowManager::shared().move({{picked, frame}}, true, SnapshotAnimator::Style::normal);
    };
    showArea(frame, std::string(kSwitchTitle), {window}, std::move(place));
}

void SnapPicker::showArea(const Rect& area, std::string title, const std::vector<AXWindowRef>& excluding, Place place) {
    dismiss(false);

    std::vector<AXWindowRef> candidates;
    for (auto& window : AXWindow::allVisible())
        if (!isExcluded(*window, excluding)) candidates.push_back(std::move(window));

    AppIndex::shared().refreshIfNeeded();
    const auto& apps = AppIndex::shared().apps;
    if (candidates.empty() && apps.empty()) return;

    // The running applications, asked for once for all the windows.
    std::map<std::int32_t, platform::RunningApplication> running;
    for (auto& app : platform::workspace().runningApplications()) running.emplace(app.pid, std::move(app));
    auto ownerOf = [&running](const AXWindowRef& window) -> std::optional<platform::RunningApplication> {
        if (!window) return std::nullopt;
        auto it = running.find(window->pid());
        if (it == running.end()) return std::nullopt;
        return it->second;
    };

    std::vector<std::string> excludedIDs;
    for (const auto& window : excluding)
        if (auto id = bundleIdentifier(ownerOf(window))) excludedIDs.push_back(*id);

    const double now = m_queue.wallClock();
    std::vector<std::optional<platform::RunningApplication>> owners;
    std::vector<PickerRanking::Candidate> ranking;
    owners.reserve(candidates.size());
    ranking.reserve(candidates.size());
    for (const auto& window : candidates) {
        owners.push_back(ownerOf(window));
        PickerRanking::Candidate c;
        c.bundleID = bundleIdentifier(owners.back());
        if (c.bundleID)
            for (const auto& partner : excludedIDs) c.partnerCount += pairCount(partner, *c.bundleID);
        c.usage = usage(c.bundleID, now);
        ranking.push_back(std::move(c));
    }
    const PickerRanking::Result ranked = PickerRanking::rank(ranking);

    std::vector<PickerItem> items;
    std::set<std::string> shown(excludedIDs.begin(), excludedIDs.end());
    for (std::size_t p = 0; p < ranked.order.size(); ++p) {
        const auto i = static_cast<std::size_t>(ranked.order[p]);
        const auto& owner = owners[i];
        items.push_back(PickerItem::windowItem(
            static_cast<int>(p), candidates[i], titleOf(*candidates[i]).value_or(""),
            owner ? owner->name : std::string(), owner ? PickerViews::current().appIcon(*owner) : nullptr,
            ranked.usualPartners.count(static_cast<int>(i)) > 0, ranking[i].bundleID));
        if (ranking[i].bundleID) shown.insert(*ranking[i].bundleID);
    }

    std::vector<const AppIndex::App*> offered;
    for (const auto& app : apps)
        if (!shown.count(app.bundleID)) offered.push_back(&app);
    std::map<std::string, double> appUsage;
    for (const auto* app : offered) appUsage[app->bundleID] = usage(app->bundleID, now);
    std::stable_sort(offered.begin(), offered.end(), [&](const AppIndex::App* a, const AppIndex::App* b) {
        const double ua = appUsage[a->bundleID], ub = appUsage[b->bundleID];
        if (ua != ub) return ua > ub;
        return nameBefore(a->name, b->name);
    });
    for (const auto* app : offered)
        items.push_back(
            PickerItem::applicationItem(static_cast<int>(items.size()), app->name, app->bundleID, app->url));
    if (!offered.empty()) items.push_back(PickerItem::browseTile(static_cast<int>(items.size())));

    auto model = std::make_shared<PickerModel>(std::move(items), ranked.suggestedCount);
    model->title = std::move(title);
    if (candidates.empty()) model->startBrowsing();
    model->previewsEnabled = CapturePermission::preflight();

    std::weak_ptr<SnapPicker*> weak = m_self;
    model->onPick = [weak, area, place](const PickerItem& item) {
        if (auto self = weak.lock()) (*self)->pick(item, area, place);
    };
    model->onCancel = [weak] {
        if (auto self = weak.lock()) (*self)->dismiss(true);
    };
    model->onEnablePreviews = [weak] {
        if (auto self = weak.lock()) (*self)->dismiss(true);
        CapturePermission::request();
    };

    auto panel = platform::current().makePanel();
    panel->setFrame(Display::flip(area));
    panel->setLevel(platform::panelLevel::kFloating);
    panel->setOnAllDesktops(true);
    panel->setContentView(PickerViews::current().makePickerView(model));
    std::weak_ptr<PickerModel> weakModel = model;
    panel->setKeyHandler([weakModel](const platform::InputEvent& event) {
        auto model = weakModel.lock();
        return model && event.type == platform::EventType::keyDown && model->handleKey(keyPressFrom(event));
    });
    panel->setAlpha(0);
    panel->orderFrontRegardless();
    m_animator.animate(*panel, std::nullopt, 1.0, kFadeDuration, platform::TimingCurve::easeOut());

    m_queue.post([weakModel] {
        if (auto model = weakModel.lock()) model->setAppeared(true);
    });

    m_clickMonitor = platform::current().input().addGlobalMonitor(kClickMask, [weak](const platform::InputEvent&) {
        if (auto self = weak.lock()) (*self)->dismiss(true);
    });
    m_panel = std::move(panel);
    m_model = model;
    startKeyCapture();
    loadThumbnails(model);
}

void SnapPicker::loadThumbnails(const std::shared_ptr<PickerModel>&) {}

void SnapPicker::pick(const PickerItem& item, const Rect& area, const Place& place) {
    std::shared_ptr<PickerModel> picked = m_model;
    if (picked) picked->setPickedID(item.id);
    UsageTracker::shared().record(item.bundleID, UsageTracker::kPickWeight);

    if (const AXWindowRef& window = item.window) {
        auto& ax = platform::accessibility();
        if (window->isMinimized()) ax.setAttributeValue(window->element(), kMinimized, platform::AXValue(false));
        ax.setAttributeValue(window->element(), kMain, platform::AXValue(true));
        ax.performAction(window->element(), kRaise);
        if (runningApplication(window->pid()))
            ax.setAttributeValue(ax.application(window->pid()), platform::ax::kFrontmost, platform::AXValue(true));
        if (place) place(window);
    } else if (item.appURL && item.bundleID) {
        LaunchPlacer::launch(*item.appURL, *item.bundleID, item.appName, area, place);
    }

    // Closes the picker that was picked from: when `place` has already opened
    // another one (a fill that asks for the next spot), that one stays.
    std::weak_ptr<SnapPicker*> weak = m_self;
    std::weak_ptr<PickerModel> weakModel = picked;
    m_queue.after(kPickCloseDelay, [weak, weakModel] {
        auto self = weak.lock();
        if (!self) return;
        auto model = weakModel.lock();
        if (!model || (*self)->m_model != model) return;
        (*self)->dismiss(true);
    });
}

void SnapPicker::startKeyCapture() {
    if (m_keyTap) return;
    std::weak_ptr<SnapPicker*> weak = m_self;
    m_keyTap = platform::current().input().addKeyTap([weak](const platform::InputEvent& event) {
        auto self = weak.lock();
        return self && (*self)->tapKey(event);
    });
}

void SnapPicker::stopKeyCapture() {
    if (!m_keyTap) return;
    platform::current().input().removeTap(*m_keyTap);
    m_keyTap.reset();
}

bool SnapPicker::tapKey(const platform::InputEvent& event) {
    if (event.type != platform::EventType::keyDown) return false;
    // Held for the call: the key may close the picker, which drops the model.
    std::shared_ptr<PickerModel> model = m_model;
    return model && model->handleKey(keyPressFrom(event));
}

void SnapPicker::dismiss(bool animated) {
    stopKeyCapture();
    if (m_clickMonitor) {
        platform::current().input().removeMonitor(*m_clickMonitor);
        m_clickMonitor.reset();
    }
    if (!m_panel) return;
    std::unique_ptr<platform::Panel> panel = std::move(m_panel);
    m_model.reset();
    if (!animated) {
        // Ends a fade-in still running, so that nothing animates a panel on its way out.
        m_animator.animate(*panel, std::nullopt, panel->alpha(), 0, platform::TimingCurve::linear());
        panel->orderOut();
        retire(std::move(panel));
        return;
    }
    panel->setKeyHandler(nullptr);
    panel->setIgnoresMouseEvents(true);
    platform::Panel* fading = panel.get();
    m_closing.push_back(std::move(panel));
    std::weak_ptr<SnapPicker*> weak = m_self;
    m_animator.animate(*fading, std::nullopt, 0.0, kFadeDuration, kEaseIn, [weak, fading] {
        auto self = weak.lock();
        if (!self) return;
        auto& closing = (*self)->m_closing;
        auto it = std::find_if(closing.begin(), closing.end(), [fading](const auto& p) { return p.get() == fading; });
        if (it == closing.end()) return;
        std::unique_ptr<platform::Panel> done = std::move(*it);
        closing.erase(it);
        done->orderOut();
        (*self)->retire(std::move(done));
    });
}

void SnapPicker::retire(std::unique_ptr<platform::Panel> panel) {
    // Shared so the block stays copyable; the panel goes when the block has run.
    std::shared_ptr<platform::Panel> kept = std::move(panel);
    m_queue.post([kept] {});
}

} // namespace halvorin
