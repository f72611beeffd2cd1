// Linked resize: while the user resizes another application's window by an
// edge it shares with neighbouring windows, the neighbours' touching edges
// follow the dragged edge and their far edges stay, so tiled windows keep
// meeting along a common seam. The owning application (here, the window
// manager) resizes the dragged window; this only reads it and moves the
// neighbours.
#pragma once

#include "core/LinkedEdges.h"
#include "core/Rect.h"
#include "core/WeakSelf.h"
#include "engine/AXWindow.h"
#include "manipulation/InputComponent.h"
#include "platform/Input.h"

#include <optional>
#include <vector>

namespace halvorin {

class LinkedResize final : public InputComponent {
public:
    // Left mouse down, up and dragged (0x46).
    static constexpr platform::EventMask kEventMask = platform::maskOf(platform::EventType::leftMouseDown) |
                                                      platform::maskOf(platform::EventType::leftMouseUp) |
                                                      platform::maskOf(platform::EventType::leftMouseDragged);
    // How near an edge the pointer must be, inside or outside the window.
    static constexpr double kEdgeReach = 10;
    // Windows this small or smaller in either direction never take part.
    static constexpr double kMinSide = 50;
    // A size or an edge changed by more than this has moved.
    static constexpr double kTolerance = 0.5;
    // Added to the gap to tell which windows share an edge.
    static constexpr double kEdgeSlack = 6;

    struct Candidate {
        AXWindowRef window;
        Rect start; // at mouse-down, Accessibility coordinates
    };
    struct Neighbor {
        AXWindowRef window;
        Rect start;
        // The edges of the active window's start frame this one lies against.
        LinkedEdges edges;
    };

    LinkedResize();
    ~LinkedResize() override;
    LinkedResize(const LinkedResize&) = delete;
    LinkedResize& operator=(const LinkedResize&) = delete;

    // Takes the global monitor; with one held already, does nothing.
    void start() override;
    // Releases the monitor and forgets the gesture.
    void stop() override;
    bool isRunning() const override { return m_monitor.has_value(); }

    // Whether `p` lies within kEdgeReach of one of `r`'s four edges (along
    // that edge's extent grown by kEdgeReach); bounds inclusive.
    static bool isOnEdge(Point p, const Rect& r);
    // The edges of `r` that `p` lies on, as isOnEdge tests them.
    static LinkedEdges edgesUnder(Point p, const Rect& r);

    // The gesture, for inspection.
    const std::vector<Candidate>& candidates() const { return m_candidates; }
    const std::optional<Candidate>& active() const { return m_active; }
    const std::vector<Neighbor>& neighbors() const { return m_neighbors; }

private:
    void handle(const platform::InputEvent& event);
    void collectCandidates(Point p);
    void resolveActive();
    void follow();
    void reset();
    // Whether the candidate, now at `frame`, is being resized by the edges
    // under the pointer: its size changed and the edges opposite them stayed.
    bool resizedByPointer(const Candidate& candidate, const Rect& frame) const;
    // Whether the edges opposite those under the pointer are where they
    // were at mouse-down.
    bool fixedEdgesStayed(const Candidate& candidate, const Rect& frame) const;

    std::optional<platform::MonitorToken> m_monitor;
    std::vector<Candidate> m_candidates;
    std::optional<Candidate> m_active;
    std::vector<Neighbor> m_neighbors;
    // The pointer at mouse-down, Accessibility coordinates.
    Point m_down;

    platform::Input* m_input = nullptr;
    WeakSelf<LinkedResize> m_self;
};

} // namespace halvorin
