// The window manager.
#include "engine/WindowManager.h"

#include "core/Geometry.h"
#include "engine/Display.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/SnapGroups.h"
#include "engine/WindowAnimator.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvorin {

namespace {
// The half cycle counts a window as on a step by the same tolerance as the
// cycle itself.
constexpr double kCycleTolerance = Geometry::cycleTolerance;
constexpr double kTiledTolerance = 4;
constexpr double kRefusedSize = 12;
constexpr double kLandingTolerance = 2;
constexpr std::size_t kTilingActions = 13; // leftHalf … lastTwoThirds

// A frame a window can actually be given: finite, not null, not negative.
// An absurd gap or a corrupt stored frame must never reach a window.
bool isPlaceable(const Rect& r) {
    return !r.isNull() && std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height) && r.size.width >= 0 && r.size.height >= 0;
}
} // namespace

WindowManager& WindowManager::shared() { return SharedInstance<WindowManager>::get(); }

WindowManager::WindowManager() : m_self(std::make_shared<WindowManager*>(this)) {
    if (!platform::isInstalled()) return;
    // Nothing kept about a window outlives it: a long-running program sees
    // thousands of windows come and go.
    std::weak_ptr<WindowManager*> weak = m_self;
    m_platform = &platform::current();
    m_closedObserver = m_platform->workspaceCenter().addObserver(
        platform::notification::kWindowClosed, [weak](const platform::UserInfo& info) {
            auto self = weak.lock();
            auto number = info.find("number");
            if (!self || number == info.end()) return;
            std::uint32_t value = 0;
            const std::string& text = number->second;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) (*self)->windowClosed(value);
        });
}

WindowManager::~WindowManager() {
    if (m_closedObserver && platform::isInstalled() && &platform::current() == m_platform)
        m_platform->workspaceCenter().removeObserver(*m_closedObserver);
}

void WindowManager::windowClosed(std::uint32_t windowNumber) {
    forget(windowNumber);
    m_lastActions.erase(windowNumber);
}

double WindowManager::gap() {
    double g = platform::defaults().doubleForKey(Prefs::key::kGap);
    // A stored gap that is not a finite, non-negative number lays out as no gap.
    return std::isfinite(g) && g > 0 ? g : 0;
}

std::optional<Rect> WindowManager::currentFrame(const AXWindow& window) {
    if (auto d = SnapshotAnimator::shared().destination(window)) return d;
    if (auto d = WindowAnimator::shared().destination(window)) return d;
    return window.readFrame();
}

std::optional<Rect> WindowManager::perform(WindowAction action, const AXWindowRef& window) {
    // The frame, state and size hints are read here, in the plan and in the
    // write: one round trip for all, as nothing changes the window in between.
    platform::HeldReads held(platform::accessibility());
    auto& workspace = platform::workspace();
    if (!window) {
        workspace.beep();
        return std::nullopt;
    }
    auto current = currentFrame(*window);
    if (!current) {
        workspace.beep();
        return std::nullopt;
    }
    if (window->isFullScreen()) {
        workspace.beep();
        return std::nullopt;
    }
    auto display = Display::bestForAX(*current);
    if (!display) {
        auto screens = platform::screens().screens();
        if (screens.empty()) return std::nullopt;
        display = screens.front();
    }
    auto number = window->windowNumber();

    if (action == WindowAction::nextDisplay || action == WindowAction::previousDisplay)
        return performDisplayMove(action, window, *display);

    if (action == WindowAction::restore) {
        if (!number) return std::nullopt;
        auto it = m_originalFrames.find(*number);
        if (it == m_originalFrames.end()) return std::nullopt;
        Rect target = it->second;
        // Dropped before the move: the move then records the tile it leaves
        // as the new original, so a second restore returns to the tile.
        forget(*number);
        move({{window, target}}, false, SnapshotAnimator::Style::normal);
        return target;
    }

    const Rect cycleFrom = cycleStart(action, number, *current);
    Rect area = Display::visibleFrameAX(*display);
    auto target = Geometry::rect(action, area, cycleFrom, gap());
    if (!target || !isPlaceable(*target)) return std::nullopt;
    Plan planned = plan({{window, *target}});
    if (number) {
        LastAction record{action, platform::mainQueue().now(), *target, 0, std::nullopt};
        for (const auto& m : planned.moves)
            if (m.window == window) record.serial = m.serial;
        m_lastActions[*number] = record;
    }
    run(std::move(planned), true, SnapshotAnimator::Style::normal);
    return target;
}

Rect WindowManager::cycleStart(WindowAction action, std::optional<std::uint32_t> number, const Rect& current) const {
    const LastAction* last = nullptr;
    if (number) {
        auto it = m_lastActions.find(*number);
        if (it != m_lastActions.end() && it->second.action == action &&
            platform::mainQueue().now() - it->second.at < kCycleWindow)
            last = &it->second;
    }
    if (!last) {
        // Not a repeat: a half starts its cycle afresh.
        if (action == WindowAction::leftHalf || action == WindowAction::rightHalf) return Rect::zero();
        return current;
    }
    // A window that sizes in steps (a terminal) lands a few points short
    // of its tile and would never match a cycle step. While the last
    // press's own move is still on its way (its landing not judged yet:
    // the window manager applies the size late) or the window still sits
    // where that move landed it, cycle from the frame that press asked
    // for. Any move planned since (a restore, an undo) ends this, and so
    // does the user moving the window.
    const bool onItsWay = m_planned.isNewest(*number, last->serial);
    if (onItsWay || (last->landed && Geometry::approxEqual(current, *last->landed, kCycleTolerance)))
        return last->target;
    return current;
}

std::optional<Rect> WindowManager::performDisplayMove(WindowAction action, const AXWindowRef& window,
                                                      const platform::Screen& display) {
    auto screens = platform::screens().screens();
    if (screens.size() <= 1) return std::nullopt;
    auto it = std::find(screens.begin(), screens.end(), display);
    if (it == screens.end()) return std::nullopt;
    const auto count = static_cast<std::ptrdiff_t>(screens.size());
    std::ptrdiff_t index = it - screens.begin();
    std::ptrdiff_t step = action == WindowAction::nextDisplay ? 1 : -1;
    // Wrap at both ends; adding `count` keeps the remainder non-negative.
    const platform::Screen& target = screens[static_cast<std::size_t>((index + step + count) % count)];

    std::vector<AXWindowRef> windows;
    if (auto group = SnapGroups::shared().intactGroup(*window)) windows = group->members;
    else windows.push_back(window);

    Rect from = Display::visibleFrameAX(display);
    Rect to = Display::visibleFrameAX(target);
    MoveList moves;
    for (const auto& member : windows) {
        auto frame = member->readFrame();
        if (!frame) continue;
        moves.emplace_back(member, Geometry::map(*frame, from, to));
    }
    move(moves, false, SnapshotAnimator::Style::normal);
    for (const auto& [member, frame] : moves)
        if (member->sameElement(*window)) return frame;
    return std::nullopt;
}

void WindowManager::move(const MoveList& moves, bool regroup, SnapshotAnimator::Style style) {
    run(plan(moves), regroup, style);
}

WindowManager::Plan WindowManager::plan(const MoveList& moves) {
    Plan out;
    for (const auto& [window, requested] : moves) {
        if (!window || !isPlaceable(requested)) continue;
        auto read = window->readFrame();
        if (!read) continue;
        if (window->isFullScreen()) continue;
        Rect target = requested;
        if (target.size != read->size) {
            bool settable = false;
            auto error = platform::accessibility().isAttributeSettable(window->element(), platform::ax::kSize,
                                                                       settable);
            if (error != platform::AXError::success || !settable) {
                if (auto display = Display::bestForAX(target))
                    target = Geometry::fit(read->size, target, Display::visibleFrameAX(*display));
            }
        }
        out.undo.push_back({window, currentFrame(*window).value_or(*read)});
        auto number = window->windowNumber();
        const MoveSerial serial = nextMoveSerial();
        out.moves.push_back({window, number, *read, target, serial});
        if (number) {
            m_originalFrames.try_emplace(*number, *read);
            m_snappedFrames[*number] = target;
            // From now on only this move may correct or record the window,
            // and nothing an older one left pending moves it any more: its
            // flight ends here, where the window stands.
            m_planned.plan(*number, serial, target);
            m_latest[*number] = serial;
            WindowAnimator::shared().stop(*window);
            if (auto it = m_lastActions.find(*number); it != m_lastActions.end()) it->second.landed.reset();
        }
    }
    return out;
}

void WindowManager::run(Plan plan, bool regroup, SnapshotAnimator::Style style) {
    if (plan.moves.empty()) return;
    const std::vector<PlannedMove>& planned = plan.moves;

    if (m_history.size() >= kHistoryLimit) m_history.erase(m_history.begin());
    m_history.push_back(std::move(plan.undo));

    std::vector<SnapshotAnimator::Move> snapshotMoves;
    for (const auto& m : planned)
        if (m.number) snapshotMoves.push_back({m.window, *m.number, m.from, m.to, m.serial});

    std::weak_ptr<WindowManager*> weak = m_self;
    auto landed = [weak, planned, regroup](const AXWindowRef& window, const Rect& frame) {
        if (auto self = weak.lock()) (*self)->land(window, frame, planned, regroup);
    };
    // Also the fallback of pictures that came too late, maybe after a
    // newer move of a window: that window is the newer move's to place.
    auto stepFrames = [weak, planned, landed] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& m : planned) {
            if ((*self)->superseded(m)) continue;
            AXWindowRef window = m.window;
            WindowAnimator::shared().move(window, m.from, m.to,
                                          [window, landed](const Rect& frame) { landed(window, frame); });
        }
    };
    auto& snapshots = SnapshotAnimator::shared();
    if (snapshots.canUse() && snapshotMoves.size() == planned.size())
        snapshots.run(snapshotMoves, style, stepFrames, landed);
    else stepFrames();
}

void WindowManager::land(const AXWindowRef& window, const Rect& landed, const std::vector<PlannedMove>& batch,
                         bool regroup) {
    auto it = std::find_if(batch.begin(), batch.end(),
                           [&](const PlannedMove& m) { return m.window->sameElement(*window); });
    if (it == batch.end() || !it->number) {
        finishLanding(window, landed, it != batch.end() ? &*it : nullptr, regroup);
        return;
    }
    // A later batch has planned this window since: the window is on its
    // way there, and that batch's landing alone may correct and record it.
    // Judged against this batch's older target, the window would be pulled
    // off its newer one.
    if (!m_planned.isNewest(*it->number, it->serial)) return;
    if (refusedSize(landed, it->to)) {
        // A window manager may apply a size after the position, and after
        // it has answered (openbox, for a window it has only just mapped):
        // judged now, the window would be centred at the size it is leaving
        // and keep that place once the size arrives. It is judged once the
        // frame has had time to settle, while this is still its newest move.
        std::weak_ptr<WindowManager*> weak = m_self;
        platform::mainQueue().after(kLandingSettle, [weak, window, move = *it, regroup] {
            auto self = weak.lock();
            if (!self || !(*self)->m_planned.remove(*move.number, move.serial)) return;
            if (auto settled = window->readFrame()) (*self)->finishLanding(window, *settled, &move, regroup);
        });
        return;
    }
    m_planned.remove(*it->number, it->serial);
    finishLanding(window, landed, &*it, regroup);
}

bool WindowManager::superseded(const PlannedMove& move) const {
    if (!move.number) return false;
    auto it = m_latest.find(*move.number);
    return it == m_latest.end() || it->second != move.serial;
}

bool WindowManager::refusedSize(const Rect& landed, const Rect& target) {
    return std::abs(landed.width() - target.width()) > kRefusedSize ||
           std::abs(landed.height() - target.height()) > kRefusedSize;
}

Rect WindowManager::landingFor(const Rect& frame, const Rect& target) {
    if (!refusedSize(frame, target)) return target;
    auto display = Display::bestForAX(target);
    if (!display) return frame;
    return Geometry::fit(frame.size, target, Display::visibleFrameAX(*display));
}

void WindowManager::finishLanding(const AXWindowRef& window, const Rect& landed, const PlannedMove* move,
                                  bool regroup) {
    Rect recorded = landed;
    if (move && refusedSize(landed, move->to)) {
        const Rect fitted = landingFor(landed, move->to);
        if (!Geometry::approxEqual(fitted, landed, kLandingTolerance)) {
            window->setPosition(fitted.origin);
            recorded = fitted;
        }
        followRefused(window, *move, recorded, kRefusedFollowFirst, kRefusedFollowChecks, regroup);
    }
    recordLanding(window, recorded, move);
    if (regroup) SnapGroups::shared().autoGroup(window);
}

void WindowManager::recordLanding(const AXWindowRef& window, const Rect& frame, const PlannedMove* move) {
    std::optional<std::uint32_t> number = move ? move->number : window->windowNumber();
    if (!number) return;
    m_snappedFrames[*number] = frame;
    auto last = m_lastActions.find(*number);
    if (move && last != m_lastActions.end() && last->second.serial == move->serial) last->second.landed = frame;
}

void WindowManager::followRefused(const AXWindowRef& window, const PlannedMove& move, const Rect& judged, double delay,
                                  int checksLeft, bool regroup) {
    if (checksLeft <= 0) return;
    std::weak_ptr<WindowManager*> weak = m_self;
    const std::uint64_t writes = window->writeSerial();
    platform::mainQueue().after(delay, [weak, window, move, judged, delay, checksLeft, regroup, writes] {
        auto self = weak.lock();
        // Anything of ours that placed the window since (a new move, a
        // drag, a restore), or a newer move still to come, decides where
        // it belongs now.
        if (!self || window->writeSerial() != writes || (*self)->superseded(move)) return;
        auto frame = window->readFrame();
        if (!frame) return;
        // Only at a place this move asked for, or still where it started
        // while a window manager that answers late has yet to move it:
        // elsewhere the user moved it.
        auto at = [&](Point p) {
            return std::abs(frame->minX() - p.x) <= kLandingTolerance &&
                   std::abs(frame->minY() - p.y) <= kLandingTolerance;
        };
        if (!at(judged.origin) && !at(move.to.origin) && !at(move.from.origin)) return;
        Rect belongs = landingFor(*frame, move.to);
        if (!refusedSize(*frame, move.to)) belongs = Rect(move.to.origin, frame->size);
        // The place last asked for stays one to expect: a window manager
        // that answers late may still bring the window there.
        Rect asked = judged;
        if (!Geometry::approxEqual(belongs, *frame, kLandingTolerance)) {
            window->setPosition(belongs.origin);
            asked = belongs;
        }
        // Regrouped once it stands somewhere new: its group was formed where it stood before.
        const auto& recorded = (*self)->m_snappedFrames;
        auto before = move.number ? recorded.find(*move.number) : recorded.end();
        const bool moved = before == recorded.end() ||
                           !Geometry::approxEqual(before->second, belongs, kLandingTolerance);
        (*self)->recordLanding(window, belongs, &move);
        if (regroup && moved) SnapGroups::shared().autoGroup(window);
        (*self)->followRefused(window, move, asked, delay * 2, checksLeft - 1, regroup);
    });
}

void WindowManager::swap(const AXWindowRef& first, const AXWindowRef& second) {
    if (!first || !second) return;
    auto a = first->readFrame();
    auto b = second->readFrame();
    if (!a || !b) return;
    move({{first, *b}, {second, *a}}, false, SnapshotAnimator::Style::swap);
}

void WindowManager::undo() {
    if (m_history.empty()) {
        platform::workspace().beep();
        return;
    }
    Batch batch = std::move(m_history.back());
    m_history.pop_back();
    std::size_t n = m_history.size();
    MoveList moves;
    for (auto& entry : batch) moves.emplace_back(entry.window, entry.frame);
    move(moves, false, SnapshotAnimator::Style::normal);
    if (m_history.size() > n) m_history.pop_back();
}

std::optional<Rect> WindowManager::unsnapFrame(const AXWindow& window, const Rect& current) const {
    auto number = window.windowNumber();
    if (!number) return std::nullopt;
    auto snapped = m_snappedFrames.find(*number);
    auto original = m_originalFrames.find(*number);
    if (snapped == m_snappedFrames.end() || original == m_originalFrames.end()) return std::nullopt;
    Rect at = snapped->second;
    // Until its landing is judged, what is kept is the target, not yet the
    // frame the window took (one that sizes in steps takes a little less):
    // it is judged as its landing will judge it.
    if (auto target = m_planned.target(*number))
        at = refusedSize(current, *target) ? landingFor(current, *target) : Rect(target->origin, current.size);
    if (!Geometry::approxEqual(current, at, kCycleTolerance)) return std::nullopt;
    return original->second;
}

void WindowManager::forget(std::uint32_t windowNumber) {
    m_originalFrames.erase(windowNumber);
    m_snappedFrames.erase(windowNumber);
    // A landing still to be judged would take the window back to its tile,
    // or keep it as snapped wherever it stands then.
    m_planned.forget(windowNumber);
    m_latest.erase(windowNumber);
}

void WindowManager::letGo(const AXWindow& window) {
    window.takenByHand();
    if (auto number = window.windowNumber()) m_planned.forget(*number);
}

bool WindowManager::isTiled(const Rect& frame) const {
    auto display = Display::bestForAX(frame);
    if (!display) return false;
    Rect area = Display::visibleFrameAX(*display);
    double g = gap();
    const auto& actions = allWindowActions();
    for (std::size_t i = 0; i < kTilingActions; ++i) {
        auto r = Geometry::rect(actions[i], area, Rect::zero(), g);
        if (r && Geometry::approxEqual(*r, frame, kTiledTolerance)) return true;
    }
    return false;
}

} // namespace halvorin
