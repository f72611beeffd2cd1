// Linked resize: the neighbours of a window resized by an edge follow it.
#include "manipulation/LinkedResize.h"

#include "core/Geometry.h"
#include "engine/WindowManager.h"
#include "platform/Platform.h"

#include <cmath>
#include <map>

namespace halvorin {

namespace {

using platform::AXElement;
using platform::AXValue;
namespace ax = platform::ax;

// An AppKit point in Accessibility coordinates: (x, H − y), H being the
// primary display's height.
Point accessibilityPoint(Point p) {
    auto screens = platform::screens().screens();
    double h = screens.empty() ? 0.0 : screens.front().frame.height();
    return {p.x, h - p.y};
}

// Position and size read straight from the element, when both read.
std::optional<Rect> currentFrame(const AXWindow& window) {
    auto position = window.position();
    auto size = window.size();
    if (!position || !size) return std::nullopt;
    return Rect(*position, *size);
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

// Another application's ordinary window, large enough to take part, with an
// edge under the pointer; by the window server's own figures.
struct EdgeHit {
    std::int32_t pid;
    std::uint32_t number;
    Rect bounds;
};

std::vector<EdgeHit> windowsWithEdgeAt(Point p) {
    const std::int64_t ownPid = platform::workspace().ownPid();
    std::vector<EdgeHit> hits;
    for (const auto& info : platform::windowServer().onScreenWindows().value_or(std::vector<platform::WindowInfo>{})) {
        if (info.layer != platform::layer::kNormal) continue;
        if (!info.ownerPid || *info.ownerPid == ownPid) continue;
        if (!info.number || !info.bounds) continue;
        const Rect& b = *info.bounds;
        if (!(b.width() > LinkedResize::kMinSide && b.height() > LinkedResize::kMinSide)) continue;
        if (!LinkedResize::isOnEdge(p, b)) continue;
        hits.push_back({static_cast<std::int32_t>(*info.ownerPid), static_cast<std::uint32_t>(*info.number), b});
    }
    return hits;
}

// Each process's windows, asked for once per collection.
class WindowsByProcess {
public:
    const std::vector<AXWindowRef>& of(std::int32_t pid) {
        auto it = m_windows.find(pid);
        if (it != m_windows.end()) return it->second;
        if (!m_running) m_running = platform::workspace().runningApplications();
        std::vector<AXWindowRef> found;
        for (const auto& app : *m_running)
            if (app.pid == pid) {
                found = AXWindow::windows(app);
                break;
            }
        return m_windows.emplace(pid, std::move(found)).first->second;
    }

private:
    std::map<std::int32_t, std::vector<AXWindowRef>> m_windows;
    std::optional<std::vector<platform::RunningApplication>> m_running;
};

} // namespace

LinkedResize::LinkedResize() : m_self(this) {}

LinkedResize::~LinkedResize() {
    if (m_monitor && platform::isInstalled() && &platform::current().input() == m_input)
        m_input->removeMonitor(*m_monitor);
}

void LinkedResize::start() {
    if (m_monitor) return;
    m_input = &platform::current().input();
    auto weak = m_self.handle();
    m_monitor = m_input->addGlobalMonitor(kEventMask, [weak](const platform::InputEvent& event) {
        if (auto* self = weak.lock()) self->handle(event);
    });
}

void LinkedResize::stop() {
    if (m_monitor) {
        if (m_input) m_input->removeMonitor(*m_monitor);
        m_monitor.reset();
    }
    reset();
}

void LinkedResize::reset() {
    m_candidates.clear();
    m_active.reset();
    m_neighbors.clear();
}

bool LinkedResize::isOnEdge(Point p, const Rect& r) { return !edgesUnder(p, r).isEmpty(); }

LinkedEdges LinkedResize::edgesUnder(Point p, const Rect& r) {
    LinkedEdges edges;
    const double k = kEdgeReach;
    if (p.y >= r.minY() - k && p.y <= r.maxY() + k) {
        if (std::abs(p.x - r.minX()) <= k) edges.insert(LinkedEdges::left);
        if (std::abs(p.x - r.maxX()) <= k) edges.insert(LinkedEdges::right);
    }
    if (p.x >= r.minX() - k && p.x <= r.maxX() + k) {
        if (std::abs(p.y - r.minY()) <= k) edges.insert(LinkedEdges::top);
        if (std::abs(p.y - r.maxY()) <= k) edges.insert(LinkedEdges::bottom);
    }
    return edges;
}

void LinkedResize::handle(const platform::InputEvent& event) {
    switch (event.type) {
    case platform::EventType::leftMouseDown:
        reset();
        m_down = accessibilityPoint(event.location);
        collectCandidates(m_down);
        break;
    case platform::EventType::leftMouseDragged:
        if (!m_candidates.empty() && !m_active) resolveActive();
        if (!m_candidates.empty() || m_active) follow();
        break;
    case platform::EventType::leftMouseUp:
        follow();
        reset();
        break;
    default: break;
    }
}

void LinkedResize::collectCandidates(Point p) {
    const std::vector<EdgeHit> hits = windowsWithEdgeAt(p);
    if (hits.size() < 2) return;
    WindowsByProcess windows;
    std::vector<Candidate> candidates;
    for (const EdgeHit& hit : hits) {
        for (const auto& window : windows.of(hit.pid)) {
            auto number = window->windowNumber();
            if (!number || *number != hit.number) continue;
            // The first window with the number decides.
            if (window->subrole() == ax::kStandardWindow) candidates.push_back({window, hit.bounds});
            break;
        }
    }
    if (candidates.size() >= 2) m_candidates = std::move(candidates);
}

bool LinkedResize::fixedEdgesStayed(const Candidate& candidate, const Rect& frame) const {
    const Rect& start = candidate.start;
    const LinkedEdges dragged = edgesUnder(m_down, start);
    if (dragged.contains(LinkedEdges::right) && !near(frame.minX(), start.minX(), kTolerance)) return false;
    if (dragged.contains(LinkedEdges::left) && !near(frame.maxX(), start.maxX(), kTolerance)) return false;
    if (dragged.contains(LinkedEdges::bottom) && !near(frame.minY(), start.minY(), kTolerance)) return false;
    if (dragged.contains(LinkedEdges::top) && !near(frame.maxY(), start.maxY(), kTolerance)) return false;
    return true;
}

bool LinkedResize::resizedByPointer(const Candidate& candidate, const Rect& frame) const {
    const bool sized = std::abs(frame.width() - candidate.start.width()) > kTolerance ||
                       std::abs(frame.height() - candidate.start.height()) > kTolerance;
    // A window pulled out of its tile gets its earlier size back while it
    // moves: that changes its size too, but moves the edges that a resize by
    // the edge under the pointer would have kept.
    return sized && fixedEdgesStayed(candidate, frame);
}

void LinkedResize::resolveActive() {
    std::optional<Candidate> active;
    for (const Candidate& c : m_candidates) {
        auto frame = currentFrame(*c.window);
        if (!frame) continue;
        if (resizedByPointer(c, *frame)) {
            active = c;
            break;
        }
    }
    if (!active) return;
    const double tolerance = WindowManager::gap() + kEdgeSlack;
    std::vector<Neighbor> neighbors;
    for (const Candidate& c : m_candidates) {
        if (c.window->sameElement(*active->window)) continue;
        LinkedEdges edges = LinkedEdges::between(active->start, c.start, tolerance);
        if (!edges.isEmpty()) neighbors.push_back({c.window, c.start, edges});
    }
    m_neighbors = std::move(neighbors);
    m_candidates.clear();
    m_active = m_neighbors.empty() ? std::nullopt : std::move(active);
}

void LinkedResize::follow() {
    if (!m_active || m_neighbors.empty()) return;
    auto frame = currentFrame(*m_active->window);
    if (!frame) return;
    if (!fixedEdgesStayed(*m_active, *frame)) {
        // The window is being moved now, not resized: the neighbours stay
        // where they were last put for the rest of the gesture.
        m_active.reset();
        m_neighbors.clear();
        return;
    }
    auto& ax = platform::accessibility();
    for (const Neighbor& n : m_neighbors) {
        // Always from the start frames, so errors do not add up over the drag.
        const Rect target = n.edges.follow(*frame, m_active->start, n.start);
        if (auto current = currentFrame(*n.window); current && Geometry::approxEqual(*current, target, kTolerance))
            continue;
        ax.setAttributeValue(n.window->element(), ax::kPosition, AXValue(target.origin));
        ax.setAttributeValue(n.window->element(), ax::kSize, AXValue(target.size));
    }
}

} // namespace halvorin
