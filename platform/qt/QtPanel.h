// Overlay panels on the desktop: frameless, non-activating, translucent Qt
// windows whose content fades and slides while its layer animates.
#pragma once

#include "core/Rect.h"
#include "platform/LayerAnimations.h"
#include "platform/MainQueue.h"
#include "platform/Panel.h"

#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <functional>
#include <memory>
#include <vector>

class QGraphicsOpacityEffect;
class QWidget;

namespace halvorin::qt {

// A screen as Qt sees it: its geometry in Qt's global coordinates, and how
// many device pixels make one of Qt's there. Qt keeps a screen's top-left
// corner in device pixels and divides its size by the ratio.
struct QtScreen {
    QRect geometry;
    qreal ratio = 1;
};
// The screens now, the primary first; empty when there is none.
std::vector<QtScreen> qtScreens();

// AppKit rectangles in device pixels (y up from the bottom of the primary
// screen, as the window frames are) to Qt's global coordinates (y down,
// each screen's own scale) and back. `screens` start with the primary
// screen, which need not start at the origin; a rectangle takes the scale
// of the screen that holds its centre (as Qt places a window). Fractional
// rectangles grow outwards to whole pixels.
QRect toQtGlobal(const Rect& appKit, const std::vector<QtScreen>& screens);
Rect fromQtGlobal(const QRect& global, const std::vector<QtScreen>& screens);
// The same where one of Qt's pixels is one device pixel.
QRect toQtGlobal(const Rect& appKit, const QRect& primary);
Rect fromQtGlobal(const QRect& global, const QRect& primary);
// A point in Qt's global coordinates (a pointer's) in device pixels, with y
// up from the bottom of the primary screen: where the window frames are.
Point toAppKitPoint(const QPointF& global, const std::vector<QtScreen>& screens);
Point toAppKitPoint(const QPointF& global);

// How many device pixels make one of Qt's on the screen whose device
// rectangle holds `device` (X server pixels): what one point of a panel's
// content takes there. 1 where no screen holds it or Qt has no screens.
qreal deviceRatioAt(const QPointF& device, const std::vector<QtScreen>& screens);
qreal deviceRatioAt(const QPointF& device);

// The primary screen's geometry; empty when there is no screen.
QRect primaryScreenGeometry();

class PanelWindow;

class QtPanel final : public platform::Panel {
public:
    static constexpr int kFrameIntervalMs = 16; // about 60 frames a second

    explicit QtPanel(platform::MainQueue& queue);
    ~QtPanel() override;
    QtPanel(const QtPanel&) = delete;
    QtPanel& operator=(const QtPanel&) = delete;

    void setFrame(const Rect& frame) override;
    Rect frame() const override { return m_frame; }
    void setLevel(int level) override;
    int level() const override { return m_level; }
    void setAlpha(double alpha) override;
    double alpha() const override { return m_alpha; }
    void setIgnoresMouseEvents(bool ignores) override;
    bool ignoresMouseEvents() const override { return m_ignoresMouse; }
    // Panels bypass the window manager, and such windows show on every
    // desktop and above full-screen windows already; the value is kept.
    void setOnAllDesktops(bool all) override { m_onAllDesktops = all; }
    bool onAllDesktops() const { return m_onAllDesktops; }

    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override;
    // Waits (without blocking) until the desktop has exposed the window,
    // paints it, makes sure the display server has the picture, then calls
    // `shown`; it gives up waiting after kExposeWait.
    void displayNow(std::function<void()> shown) override;
    static constexpr int kExposeWaitMs = 50;

    // Any view may be set; only a QtView's widget is shown. A different view
    // gets a fresh layer: the old layer's animations end first, so their
    // completions still run.
    void setContentView(std::shared_ptr<platform::View> view) override;
    std::shared_ptr<platform::View> contentView() const override { return m_contentView; }
    void setContentAlpha(double alpha) override;
    double contentAlpha() const override { return m_contentAlpha; }
    platform::LayerAnimations* contentLayer() override;

    // Without a compositor, transparent pixels show as black: the panel then
    // paints an opaque background under its content instead, or, when its
    // content has an outline form, shapes its window to that outline (the
    // X Shape extension) so that everything else of it lets what lies
    // beneath show.
    void setOpaqueFallback(bool opaque);
    bool opaqueFallback() const { return m_opaqueFallback; }
    // Whether the window is shaped to its content's outline now.
    bool isOutlined() const { return m_outlined; }
    // The region of the window that takes the pointer, as last handed to
    // the desktop; empty while the whole window does.
    const QRegion& inputShape() const { return m_inputShape; }

    // What the content draws now: the layer's running animations over the
    // model values. The offset is in Qt pixels, downwards.
    double drawnContentOpacity() const;
    double drawnContentOffset() const;
    // True while the frame timer repaints the content (only while animating).
    bool isRepainting() const { return m_frameTimer.isActive(); }
    // The top-level window, for tests and for the X11 side's properties.
    QWidget* window() const;

private:
    void applyFlags();
    void applyPresentation();
    void layerChanged();
    void detachContent();
    void restackAbove();
    // Shapes the window to the content's outline, or takes the shape off.
    void applyShape();
    // Hands the content's input shape to the desktop once the window exists.
    void applyInputShape();
    void displayWhenExposed();
    void runShown();

    platform::MainQueue& m_queue;
    std::unique_ptr<PanelWindow> m_window;
    QWidget* m_host = nullptr;                  // carries the content's opacity and offset; owned by m_window
    QGraphicsOpacityEffect* m_effect = nullptr; // owned by m_host
    QTimer m_frameTimer;

    Rect m_frame;
    int m_level = platform::panelLevel::kNormal;
    double m_alpha = 1;
    bool m_ignoresMouse = false;
    bool m_onAllDesktops = false;
    bool m_opaqueFallback = false;
    bool m_outlined = false;
    QSize m_shapedSize;
    QRegion m_inputShape;
    std::shared_ptr<platform::View> m_contentView;
    double m_contentAlpha = 1;
    std::unique_ptr<platform::LayerAnimations> m_layer;
    // Callers of displayNow waiting for the window to be exposed, and when
    // their wait began (main-queue clock).
    std::vector<std::function<void()>> m_shown;
    double m_shownSince = 0;
};

std::unique_ptr<platform::Panel> makePanel(platform::MainQueue& queue);

// The fallback for every live panel and every panel made from now on; the
// X11 side calls it when a compositing manager comes or goes.
void setPanelsOpaqueFallback(bool opaque);

// Sets the part of a native window that takes the pointer (device pixels,
// window coordinates), leaving its drawing alone; the X11 side installs it.
// Without one, a panel takes the pointer everywhere and its content lets
// presses outside its input shape go unused.
using InputShapeSetter = std::function<void(WId window, const QRegion& region)>;
void setInputShapeSetter(InputShapeSetter setter);

} // namespace halvorin::qt
