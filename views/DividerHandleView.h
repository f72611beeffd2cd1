// The divider handle painted on the desktop: a capsule bar along the seam
// with a round swap button at its centre, growing in from where the pointer
// arrived and shimmering while idle; it takes the pointer only on the bar's
// band and the button, and is a separator to assistive technologies.
#pragma once

#include "manipulation/HandleView.h"
#include "platform/qt/QtView.h"
#include "views/Motion.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace halvorin::views {

// The bar's look.
inline constexpr double kHandleBarThickness = 5;
// The bar stops this far short of each end of the shared span.
inline constexpr double kHandleBarPadding = 14;
// The bar starts this short along its length when it grows in.
inline constexpr double kHandleCollapsedScale = 0.08;
inline constexpr double kHandleButtonSize = 22;
inline constexpr double kHandleButtonHoverScale = 1.12;
inline constexpr double kHandleButtonCollapsedScale = 0.4;
inline constexpr double kHandleSymbolSize = 10;
// One shimmer pass.
inline constexpr double kShimmerPeriod = 1.8;
// The shimmer draws at most this often.
inline constexpr int kShimmerFrameMs = 33;

// Where the handle of `size` takes the pointer: the band along the bar's
// axis and the disc around the swap button.
QRegion dividerHandleHitShape(QSize size, bool vertical);

class DividerHandleWidget final : public QWidget {
public:
    explicit DividerHandleWidget(std::shared_ptr<HandleView> handle);

    HandleView& handle() const { return *m_handle; }
    // The model changed: springs start, the shimmer starts or stops.
    void modelChanged();
    // Seconds on the clock the motion and the shimmer run on; tests set their own.
    void setClock(std::function<double()> clock);
    // Without a compositor the handle is drawn on a window shaped to where it
    // takes the pointer, over the window colour.
    void setOutlined(bool outlined);
    // Whether a frame timer runs (only while something moves).
    bool isAnimating() const { return m_frames.isActive(); }
    // One frame of the motion or the shimmer: marks for painting what it
    // changes. At rest that is only where the shimmer's band was and is.
    void frameTick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double now() const;
    void press(QMouseEvent* event, int clickCount);
    void updateCursor(Point local);
    void scheduleFrames();
    Size bounds() const;
    bool isMoving(double t) const { return m_grow.isMoving(t) || m_hover.isMoving(t); }
    bool shimmerShown() const;
    // Where the shimmer's light lies at `t` on the grown bar, in the widget.
    QRect shimmerBand(double t) const;
    // The bar and the button as they rest, drawn once and kept, so that a
    // shimmer frame paints its band over them instead of every path again.
    void keepRestingLook(double grow, double hover, qreal ratio);

    std::shared_ptr<HandleView> m_handle;
    std::function<double()> m_clock;
    QElapsedTimer m_elapsed;
    QTimer m_frames;
    Tween m_grow{1};  // 0 collapsed, 1 grown
    Tween m_hover{0}; // 0 plain, 1 over the swap button
    bool m_seenGrown = true;
    bool m_seenHover = false;
    bool m_outlined = false;
    // The shimmer's time of the frame being painted, and the band it lit.
    double m_shimmerAt = 0;
    QRect m_litBand;
    struct RestingLook {
        QImage bar;
        QImage button;
        QPoint buttonAt;
        QSize size;
        qreal ratio = 0;
        double grow = -1, hover = -1;
        bool vertical = false, active = false, outlined = false;
        QColor accent, primary, window;
    } m_resting;
    // Whether the last paint drew the resting look (else a full frame is due).
    bool m_restingPainted = false;
};

class QtDividerHandleView final : public qt::QtView {
public:
    explicit QtDividerHandleView(std::shared_ptr<HandleView> handle)
        : QtView(new DividerHandleWidget(std::move(handle))) {}
    void setNeedsDisplay() override {
        if (auto* w = static_cast<DividerHandleWidget*>(widget())) w->modelChanged();
    }
    QRegion outlineShape(QSize size) const override;
    // Only the bar's band and the button take the pointer, so the windows'
    // own resize borders beside the seam keep working.
    QRegion inputShape(QSize size) const override { return outlineShape(size); }
    void setOutlined(bool outlined) override {
        if (auto* w = static_cast<DividerHandleWidget*>(widget())) w->setOutlined(outlined);
    }
};

} // namespace halvorin::views
