// The snapshot move animation.
#include "engine/SnapshotAnimator.h"

#include "core/Geometry.h"
#include "engine/Display.h"
#include "engine/Prefs.h"
#include "engine/SharedInstance.h"
#include "engine/SnapshotScene.h"
#include "platform/Platform.h"

#include <limits>
#include <map>

namespace halvorin {

// One batch from the request to its landing.
struct SnapshotAnimator::Batch {
    std::vector<Move> moves;
    Style style = Style::normal;
    std::function<void()> fallback;
    Landed landed;
    Rect area; // the union of every old and new frame, whole points
    double pixelsPerPoint = kDefaultPixelsPerPoint;
    // The one-shot decision between the pictures and the deadline; only
    // ever touched on the main queue, so it needs no lock.
    bool claimed = false;
    platform::TimerId deadline = 0;
    platform::CaptureCancelRef cancel = std::make_shared<platform::CaptureCancel>();
    // The captures still out, and what came back.
    std::size_t outstanding = 0;
    platform::CapturedImageRef backdrop;
    std::map<std::uint32_t, platform::CapturedImageRef> pictures;
    bool failed = false;

    bool claim() {
        if (claimed) return false;
        claimed = true;
        return true;
    }
};

// One overlay on screen: its panel, what it draws, and the timer that has it
// drawn afresh while the pictures move.
struct SnapshotAnimator::Overlay {
    explicit Overlay(platform::MainQueue& q) : queue(q) {}
    ~Overlay() { stopTicking(); }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    void stopTicking() {
        if (ticker) queue.cancel(ticker);
        ticker = 0;
    }

    platform::MainQueue& queue;
    std::unique_ptr<platform::Panel> panel;
    std::shared_ptr<platform::View> view;
    std::shared_ptr<SnapshotScene> scene;
    platform::TimerId ticker = 0;
};

double SnapshotAnimator::settlingDuration() {
    static const double d = kSpring.settlingDuration(kSettledWithin);
    return d;
}

SnapshotAnimator& SnapshotAnimator::shared() { return SharedInstance<SnapshotAnimator>::get(); }

SnapshotAnimator::SnapshotAnimator() : m_self(std::make_shared<SnapshotAnimator*>(this)) {
    if (!platform::isInstalled()) return;
    m_queue = &platform::mainQueue();
    m_fader = std::make_unique<platform::PanelAnimator>(*m_queue);
}

SnapshotAnimator::~SnapshotAnimator() {
    // The fades go first: they hold overlays, and overlays their panels.
    m_fader.reset();
}

bool SnapshotAnimator::canUse() const {
    if (!platform::defaults().boolForKey(Prefs::key::kAnimate)) return false;
    if (platform::workspace().reduceMotion()) return false;
    // The pictures ride on an overlay panel; without one, frames step.
    if (!platform::current().canShowPanels()) return false;
    return platform::windowCapture().available();
}

std::optional<Rect> SnapshotAnimator::destination(const AXWindow& window) const {
    auto number = window.windowNumber();
    if (!number) return std::nullopt;
    return m_pending.target(*number);
}

platform::Panel* SnapshotAnimator::panel() const { return m_overlay ? m_overlay->panel.get() : nullptr; }

void SnapshotAnimator::run(const std::vector<Move>& moves, Style style, const std::function<void()>& fallback,
                           const Landed& landed) {
    auto batch = moves.empty() || !m_queue ? nullptr : prepare(moves, style, fallback, landed);
    if (!batch) {
        if (fallback) fallback();
        return;
    }
    for (const auto& m : moves) m_pending.plan(m.windowNumber, m.serial, m.to);
    std::weak_ptr<SnapshotAnimator*> weak = m_self;
    batch->deadline = m_queue->after(kDeadline, [weak, batch] {
        auto self = weak.lock();
        if (!self || !batch->claim()) return;
        (*self)->giveUp(batch);
    });
    takePictures(batch);
}

std::shared_ptr<SnapshotAnimator::Batch> SnapshotAnimator::prepare(const std::vector<Move>& moves, Style style,
                                                                   const std::function<void()>& fallback,
                                                                   const Landed& landed) {
    auto batch = std::make_shared<Batch>();
    batch->moves = moves;
    batch->style = style;
    batch->fallback = fallback;
    batch->landed = landed;
    Rect area = Rect::null();
    for (const auto& m : moves) area = area.unionWith(m.from).unionWith(m.to);
    batch->area = area.integral();

    // A batch that spans displays is never animated with pictures: they
    // would be cut at the edge of the display they are drawn on.
    auto display = Display::bestForAX(batch->area);
    if (!display) return nullptr;
    Rect bounds = Display::flip(display->frame).insetBy(-kDisplaySlack, -kDisplaySlack);
    if (!batch->area.isFinite() || bounds.unionWith(batch->area) != bounds) return nullptr;
    if (display->scale > 0) batch->pixelsPerPoint = display->scale;
    return batch;
}

void SnapshotAnimator::takePictures(const std::shared_ptr<Batch>& batch) {
    // The backdrop and every picture are taken at once; the batch is
    // decided when the last has come back, or at the first that failed.
    auto& capture = platform::windowCapture();
    std::vector<std::uint32_t> numbers;
    numbers.reserve(batch->moves.size());
    for (const auto& m : batch->moves) numbers.push_back(m.windowNumber);
    batch->outstanding = 1 + batch->moves.size();
    std::weak_ptr<SnapshotAnimator*> weak = m_self;
    auto arrived = [weak, batch] {
        if (--batch->outstanding == 0 || batch->failed)
            if (auto self = weak.lock()) (*self)->decide(batch);
    };
    capture.captureArea(
        batch->area, numbers,
        [batch, arrived](platform::CapturedImageRef image) {
            if (!image) batch->failed = true;
            batch->backdrop = std::move(image);
            arrived();
        },
        batch->cancel);
    for (const auto& m : batch->moves) {
        capture.captureWindow(
            m.windowNumber, 0,
            [batch, arrived, number = m.windowNumber](platform::CapturedImageRef image) {
                if (!image) batch->failed = true;
                else batch->pictures[number] = std::move(image);
                arrived();
            },
            batch->cancel);
    }
}

void SnapshotAnimator::decide(const std::shared_ptr<Batch>& batch) {
    if (!batch->claim()) return; // the deadline came first: these pictures are dropped
    m_queue->cancel(batch->deadline);
    batch->cancel->cancel();
    if (batch->failed || !batch->backdrop || batch->pictures.size() != batch->moves.size()) {
        giveUp(batch);
        return;
    }
    animate(batch);
}

void SnapshotAnimator::giveUp(const std::shared_ptr<Batch>& batch) {
    batch->cancel->cancel();
    // Only this batch's own entries: a later batch for the same window
    // keeps its destination.
    for (const auto& m : batch->moves) m_pending.remove(m.windowNumber, m.serial);
    if (batch->fallback) batch->fallback();
}

void SnapshotAnimator::dropOverlay() {
    if (!m_overlay) return;
    m_overlay->stopTicking();
    m_overlay->panel->orderOut();
    m_overlay.reset();
}

void SnapshotAnimator::animate(const std::shared_ptr<Batch>& batch) {
    // A newer animation replaces whatever overlay still shows, at once.
    dropOverlay();

    const Rect& area = batch->area;
    auto scene = std::make_shared<SnapshotScene>();
    scene->size = area.size;
    scene->pixelsPerPoint = batch->pixelsPerPoint;
    scene->backdrop = batch->backdrop;
    scene->spring = kSpring;
    for (std::size_t i = 0; i < batch->moves.size(); ++i) {
        const Move& m = batch->moves[i];
        SnapshotPicture picture;
        picture.picture = batch->pictures[m.windowNumber];
        picture.from = m.from.offsetBy(-area.minX(), -area.minY());
        picture.to = m.to.offsetBy(-area.minX(), -area.minY());
        if (batch->style == Style::swap) {
            // The first window swells a little above the others, which
            // shrink and dim beneath it.
            picture.dipScale = i == 0 ? 1.025 : 0.93;
            picture.dims = i != 0;
        }
        scene->pictures.push_back(std::move(picture));
    }

    auto overlay = std::make_shared<Overlay>(*m_queue);
    overlay->scene = scene;
    overlay->panel = platform::current().makePanel();
    overlay->view = SnapshotViews::current().makeOverlayView(scene);
    platform::Panel& panel = *overlay->panel;
    panel.setFrame(Display::flip(area));
    panel.setLevel(platform::panelLevel::kSnapshot);
    panel.setIgnoresMouseEvents(true);
    panel.setOnAllDesktops(true);
    panel.setContentView(overlay->view);
    // Until the springs are released the pictures show the old arrangement.
    scene->start = std::numeric_limits<double>::infinity();
    scene->duration = settlingDuration();
    panel.orderFrontRegardless();
    m_overlay = overlay;
    std::weak_ptr<SnapshotAnimator*> weak = m_self;
    std::weak_ptr<Overlay> weakOverlay = overlay;
    panel.displayNow([weak, batch, weakOverlay] {
        if (auto self = weak.lock()) (*self)->release(batch, weakOverlay);
    });
}

void SnapshotAnimator::release(const std::shared_ptr<Batch>& batch, const std::weak_ptr<Overlay>& weakOverlay) {
    // The real windows go to their destinations behind the pictures of the
    // old arrangement; a window a newer batch has planned since is that
    // batch's to move.
    for (const auto& m : batch->moves)
        if (m_pending.isNewest(m.windowNumber, m.serial)) m.window->setFrameVerified(m.to);

    // Only the overlay still shown moves; one put aside meanwhile is gone
    // from the screen.
    if (auto overlay = weakOverlay.lock(); overlay && overlay == m_overlay) {
        overlay->scene->start = m_queue->now();
        overlay->ticker = m_queue->every(kFrameInterval, [weakOverlay, queue = m_queue] {
            auto shown = weakOverlay.lock();
            if (!shown) return;
            shown->view->setNeedsDisplay();
            if (!shown->scene->isMoving(queue->now())) shown->stopTicking();
        });
    }
    std::weak_ptr<SnapshotAnimator*> weak = m_self;
    m_queue->after(kLandingShare * settlingDuration(), [weak, batch, weakOverlay] {
        if (auto self = weak.lock()) (*self)->land(batch, weakOverlay);
    });
}

void SnapshotAnimator::land(const std::shared_ptr<Batch>& batch, const std::weak_ptr<Overlay>& weakOverlay) {
    for (const auto& m : batch->moves) {
        m_pending.remove(m.windowNumber, m.serial);
        if (batch->landed) batch->landed(m.window, m.window->readFrame().value_or(m.to));
    }
    // An overlay a newer animation replaced is gone already.
    auto overlay = weakOverlay.lock();
    if (!overlay || overlay != m_overlay) return;
    // The fade keeps its panel alive until it ends, even when a newer
    // animation has put the overlay aside meanwhile.
    std::weak_ptr<SnapshotAnimator*> weak = m_self;
    m_fader->animate(*overlay->panel, std::nullopt, 0.0, kFadeDuration, platform::TimingCurve::easeOut(),
                     [weak, overlay] {
                         overlay->panel->orderOut();
                         auto self = weak.lock();
                         if (self && overlay == (*self)->m_overlay) (*self)->dropOverlay();
                     });
}

} // namespace halvorin
