// The divider handle's painting, pointer handling, cursors and accessibility.
#include "views/DividerHandleView.h"

#include "platform/qt/Glyphs.h"
#include "platform/qt/QtPanel.h"
#include "views/AccessibleFactory.h"
#include "views/QtOverlayViews.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {

// Multiplies the alpha the colour already has instead of replacing it: 0.5 scaled by 0.8 becomes
// 0.4.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

// Blends from a to b, alpha included. The clamp keeps the colour components valid when an animated
// value strays outside 0 to 1.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    QColor out;
    out.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                lerp(a.alphaF(), b.alphaF()));
    return out;
}

// A radius of half the shorter side makes both ends full half circles, whichever way the bar lies.
QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A soft shadow around `shape`: rings of fading ink out to `radius`.
void paintShadow(QPainter& p, const QPainterPath& shape, const QColor& ink, double opacity, double radius) {
    // Strokes are centred on the outline, so a radius of 3 gives widths of 6, 4 and 2, reaching 3,
    // 2 and 1 outwards. They overlap near the shape, which makes the shadow darkest there. The
    // inner halves lie under the fill that callers paint afterwards, so paint the shadow first.
    const int rings = 3;
    for (int i = rings; i >= 1; --i) {
        const qreal width = 2 * radius * i / rings;
        p.strokePath(shape, QPen(withAlpha(ink, opacity / rings), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

// Corners are rounded to whole pixels and the pieces united, since a region has no partly covered
// pixels.
QRegion regionOf(const QPainterPath& path) {
    QRegion out;
    for (const QPolygonF& polygon : path.toFillPolygons()) out += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return out;
}

// The handle to assistive technologies: a separator with its label and
// help, whose press swaps the windows.
class HandleElement final : public QAccessibleWidget {
public:
    explicit HandleElement(DividerHandleWidget* widget) : QAccessibleWidget(widget, QAccessible::Separator) {}
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: return QString::fromUtf8(HandleView::kAccessibilityLabel);
        // Some bridges read only the description: it carries the help too.
        case QAccessible::Description:
        case QAccessible::Help: return QString::fromUtf8(HandleView::kAccessibilityHelp);
        default: return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) handleWidget()->handle().accessibilityPress();
    }

private:
    // The cast holds because the factory makes this element only for objects it has found to be a
    // DividerHandleWidget.
    DividerHandleWidget* handleWidget() const { return static_cast<DividerHandleWidget*>(widget()); }
};

// About 60 frames a second, used while a spring moves; the shimmer alone runs at its own interval.
constexpr int kMotionFrameMs = 16;

// What the handle is painted with.
struct Look {
    bool vertical = false;
    bool active = false;
    bool outlined = false;
    double anchor = 0.5;
    QColor accent, primary, window;
};

// The values are matched to Look's members by position, so keep both in the same order.
Look lookOf(const HandleModel& model, const QPalette& palette, bool outlined) {
    return {model.vertical(),
            model.active(),
            outlined,
            model.anchor(),
            palette.color(QPalette::Highlight),
            palette.color(QPalette::WindowText),
            palette.color(QPalette::Window)};
}

// Never negative: an area shorter than its two paddings gives 0, which the painting functions take
// as no bar to draw.
qreal barLength(QSizeF area, bool vertical) {
    return std::max<qreal>(0, (vertical ? area.height() : area.width()) - 2 * kHandleBarPadding);
}

QRectF barRect(QSizeF area, bool vertical) {
    const QPointF c(area.width() / 2, area.height() / 2);
    const qreal length = barLength(area, vertical);
    return vertical ? QRectF(c.x() - kHandleBarThickness / 2, kHandleBarPadding, kHandleBarThickness, length)
                    : QRectF(kHandleBarPadding, c.y() - kHandleBarThickness / 2, length, kHandleBarThickness);
}

// A band of light sweeping along the bar once per period, entering fully
// hidden and leaving fully past the end.
QRectF shimmerSweep(const QRectF& bar, qreal length, bool vertical, double t) {
    // A bar of 200 gets a band of 90, as 0.22 * 200 is less. Its offset runs from -90 to 200 and
    // is 0.5 * 290 - 90 = 55 halfway through the period. A bar of 500 gets a band of 110.
    const double phase = std::fmod(std::max(0.0, t), kShimmerPeriod) / kShimmerPeriod;
    const qreal band = std::max<qreal>(90, 0.22 * length);
    const qreal offset = phase * (length + band) - band;
    return vertical ? QRectF(bar.left(), bar.top() + offset, bar.width(), band)
                    : QRectF(bar.left() + offset, bar.top(), band, bar.height());
}

// The bar springs out along its length from the anchor.
void growAlong(QPainter& p, QSizeF area, const Look& look, double grow) {
    // Moving the anchor to the origin, scaling and moving back keeps that point still while both
    // ends travel. A grow above 1 stretches the bar past its length, whereas the opacity stops at
    // 1. Callers save the painter first, as the transform and opacity stay set.
    const qreal along = kHandleCollapsedScale + (1 - kHandleCollapsedScale) * grow;
    const qreal pivot = (look.vertical ? area.height() : area.width()) * look.anchor;
    if (look.vertical) {
        p.translate(0, pivot);
        p.scale(1, along);
        p.translate(0, -pivot);
    } else {
        p.translate(pivot, 0);
        p.scale(along, 1);
        p.translate(-pivot, 0);
    }
    p.setOpacity(std::clamp(grow, 0.0, 1.0));
}

void paintBar(QPainter& p, QSizeF area, const Look& look, double grow) {
    if (look.outlined) {
        // The window is shaped to where the handle takes the pointer: fill
        // that with the window colour, as nothing shows through.
        p.setClipRegion(dividerHandleHitShape(area.toSize(), look.vertical));
        p.fillRect(QRectF(QPointF(0, 0), area), look.window);
        p.setClipping(false);
    }
    // Comes after the outlined fill, so the shaped window is covered even while there is no bar to
    // show.
    if (barLength(area, look.vertical) <= 0 || grow <= 0) return;
    p.save();
    growAlong(p, area, look, grow);
    const QPainterPath shape = capsule(barRect(area, look.vertical));
    paintShadow(p, shape, look.active ? look.accent : QColor(Qt::black), 0.35, 3);
    p.fillPath(shape, look.active ? look.accent : withAlpha(look.primary, 0.8));
    p.restore();
}

void paintShimmer(QPainter& p, QSizeF area, const Look& look, double grow, double t) {
    const qreal length = barLength(area, look.vertical);
    if (length <= 0 || grow <= 0) return;
    p.save();
    // The same transform as the bar's, so that the light stays on the bar at every stage of its
    // growth.
    growAlong(p, area, look, grow);
    const QRectF bar = barRect(area, look.vertical);
    const QRectF sweep = shimmerSweep(bar, length, look.vertical, t);
    // The gradient runs along the bar from one end of the band to the other, clear at both ends
    // and brightest in the middle, so the band has no hard edge.
    QLinearGradient gradient(sweep.topLeft(), look.vertical ? sweep.bottomLeft() : sweep.topRight());
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, QColor(255, 255, 255, static_cast<int>(0.95 * 255)));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    // Only the band is filled: the bar's shape clipped to it, not the
    // whole bar clipped to its shape.
    p.setClipRect(sweep, Qt::IntersectClip);
    // Adding the light to what is already painted can only brighten the bar, never grey it.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.fillPath(capsule(bar), gradient);
    p.restore();
}

// Growth and hover add up: grown without hover gives 1, grown with full hover gives
// kHandleButtonHoverScale, and neither gives the collapsed scale.
qreal buttonScale(double grow, double hover) {
    return kHandleButtonCollapsedScale + (1 - kHandleButtonCollapsedScale) * grow +
           (kHandleButtonHoverScale - 1) * hover;
}

void paintButton(QPainter& p, QSizeF area, const Look& look, double grow, double hover) {
    const qreal scale = buttonScale(grow, hover);
    // A scale below 0 would turn the button inside out; it is held at 0 and nothing is drawn.
    const qreal side = kHandleButtonSize * std::max<qreal>(0, scale);
    if (side <= 0) return;
    const QPointF c(area.width() / 2, area.height() / 2);
    const QRectF button(c.x() - side / 2, c.y() - side / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(button);
    paintShadow(p, circle, Qt::black, 0.3, 3);
    QColor material = look.window;
    // Slightly see-through as a rule, but solid when outlined, where nothing behind the window
    // shows through.
    material.setAlphaF(look.outlined ? 1.0f : 0.92f);
    p.fillPath(circle, material);
    const qreal stroke = 1.5 * scale;
    QPainterPath ring;
    // Inset by half the stroke, so that the ring's outer edge lies on the button's edge and does
    // not widen it.
    ring.addEllipse(button.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    p.strokePath(ring, QPen(mix(withAlpha(look.primary, 0.25), look.accent, hover), stroke));
    const qreal symbol = kHandleSymbolSize * scale;
    qt::paintGlyph(p, look.vertical ? "arrow.left.arrow.right" : "arrow.up.arrow.down",
                   QRectF(c.x() - symbol / 2, c.y() - symbol / 2, symbol, symbol),
                   mix(look.primary, look.accent, hover));
}

// Where the button and its shadow paint, in whole pixels.
QRect buttonBounds(QSizeF area, double grow, double hover) {
    // Uses the same scale as paintButton and must enclose all it paints, or the kept button image
    // would be cut off. A wider shadow there needs a larger margin here.
    const qreal side = kHandleButtonSize * std::max<qreal>(0, buttonScale(grow, hover));
    const QPointF c(area.width() / 2, area.height() / 2);
    const qreal reach = side / 2 + 4; // the shadow's rings reach 3 beyond it
    return QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
}

} // namespace

// A strip along the whole length joined with a disc at the centre. Both outlineShape and the fill
// in paintBar use it, so the window's shape and its background agree. An empty size gives an empty
// region.
QRegion dividerHandleHitShape(QSize size, bool vertical) {
    if (size.isEmpty()) return {};
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const QPointF c = bounds.center();
    const qreal band = HandleView::kBandHalfWidth;
    const QRectF strip = vertical ? QRectF(c.x() - band, 0, 2 * band, bounds.height())
                                  : QRectF(0, c.y() - band, bounds.width(), 2 * band);
    QPainterPath disc;
    const qreal r = HandleView::kDiscRadius;
    disc.addEllipse(c, r, r);
    return QRegion(strip.toAlignedRect()) + regionOf(disc);
}

DividerHandleWidget::DividerHandleWidget(std::shared_ptr<HandleView> handle) : m_handle(std::move(handle)) {
    installAccessibleFactory<DividerHandleWidget, HandleElement>();
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setToolTip(QString::fromUtf8(HandleView::kToolTip));
    setAccessibleName(QString::fromUtf8(HandleView::kAccessibilityLabel));
    setAccessibleDescription(QString::fromUtf8(HandleView::kAccessibilityHelp));
    m_elapsed.start();
    m_frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_frames, &QTimer::timeout, this, [this] { frameTick(); });
    // Takes over the model's present state without animating, so a handle that is already grown
    // appears at full size. The seen flags let modelChanged tell later changes from this start.
    if (m_handle) {
        m_seenGrown = m_handle->model().grown();
        m_grow.set(m_seenGrown ? 1 : 0);
        m_seenHover = m_handle->model().hoveringSwap();
        m_hover.set(m_seenHover ? 1 : 0);
    }
}

// Seconds, from the clock that was set or else from the time since construction. Springs and
// shimmer are both read against it.
double DividerHandleWidget::now() const {
    return m_clock ? m_clock() : static_cast<double>(m_elapsed.nsecsElapsed()) / 1e9;
}

void DividerHandleWidget::setClock(std::function<double()> clock) {
    m_clock = std::move(clock);
    update();
}

void DividerHandleWidget::setOutlined(bool outlined) {
    if (outlined == m_outlined) return;
    m_outlined = outlined;
    update();
}

Size DividerHandleWidget::bounds() const { return {static_cast<double>(width()), static_cast<double>(height())}; }

void DividerHandleWidget::modelChanged() {
    if (!m_handle) return;
    const HandleModel& model = m_handle->model();
    const double t = now();
    // Shrinking takes effect at once. Growing starts only on the change from not grown, so further
    // notices while the bar springs out do not restart it.
    if (!model.grown()) {
        m_grow.set(0);
    } else if (!m_seenGrown) {
        if (model.growAnimated())
            m_grow.animate(1, t, Spring{HandleModel::kGrowResponse, HandleModel::kGrowDamping}, 0, 0.002);
        else m_grow.set(1);
    }
    m_seenGrown = model.grown();
    // Compared with the last state seen, so that an unrelated model change leaves a running hover
    // animation alone.
    if (model.hoveringSwap() != m_seenHover) {
        m_seenHover = model.hoveringSwap();
        m_hover.animate(m_seenHover ? 1 : 0, t, Spring{0.2, 0.7}, 0, 0.002);
    }
    update();
    scheduleFrames();
}

// Keeps the timer running only while something moves or shimmers. Every tick comes back here, so
// this is also where the timer stops once the springs have settled.
void DividerHandleWidget::scheduleFrames() {
    const double t = now();
    const bool moving = m_grow.isMoving(t) || m_hover.isMoving(t);
    const bool shimmer = m_handle && m_handle->model().shimmering() && !m_handle->model().active() && isVisible();
    if (!moving && !shimmer) {
        m_frames.stop();
        return;
    }
    const int interval = moving ? kMotionFrameMs : kShimmerFrameMs;
    // Restarting a running timer begins its wait anew, so frequent model changes could hold off
    // the next frame; it is restarted only for a different interval.
    if (!m_frames.isActive() || m_frames.interval() != interval) m_frames.start(interval);
}

void DividerHandleWidget::showEvent(QShowEvent*) { scheduleFrames(); }

void DividerHandleWidget::hideEvent(QHideEvent*) { m_frames.stop(); }

void DividerHandleWidget::paintEvent(QPaintEvent* event) {
    if (!m_handle) return;
    const HandleModel& model = m_handle->model();
    const double t = now();
    const double grow = m_grow.value(t);
    const double hover = m_hover.value(t);
    const Look look = lookOf(model, palette(), m_outlined);
    const QSizeF area(size());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A paint of the whole widget shows the shimmer as it is now; a frame's
    // band shows it as that frame marked it, matching what is on the screen.
    if ((QRegion(rect()) - event->region()).isEmpty()) m_shimmerAt = t;
    const bool shimmer = shimmerShown();
    // Tells frameTick whether the screen holds the resting look. Only then may it repaint just the
    // shimmer's band.
    m_restingPainted = !isMoving(t);
    // In motion each frame differs, so everything is painted directly and no images are kept.
    if (!m_restingPainted) {
        paintBar(p, area, look, grow);
        if (shimmer) paintShimmer(p, area, look, grow, m_shimmerAt);
        paintButton(p, area, look, grow, hover);
        m_litBand = {};
        return;
    }
    const qreal ratio = p.device()->devicePixelRatioF();
    keepRestingLook(grow, hover, ratio);
    // Only the exposed rectangles are copied. The source is in image pixels: at a ratio of 2, a
    // rectangle at 10 is read from 20.
    for (const QRect& r : event->region())
        p.drawImage(QRectF(r), m_resting.bar, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    if (shimmer) paintShimmer(p, area, look, grow, m_shimmerAt);
    // The button is a separate image laid over the light, so that the shimmer passes beneath it.
    p.drawImage(m_resting.buttonAt, m_resting.button);
    // Remembers where light is now on screen, for the next frame to clear. shimmerBand measures
    // the unscaled bar, so it is right only at a grow of 1; otherwise frameTick repaints the whole
    // widget.
    m_litBand = shimmer && grow == 1 ? shimmerBand(m_shimmerAt) : QRect();
}

// Redraws the two kept images only when something they depend on has changed. Anything new that
// affects the look must join both the comparison and the copies below. The anchor is absent
// because at a grow of 1 the scale is 1 wherever the pivot lies, and at 0 no bar is painted.
void DividerHandleWidget::keepRestingLook(double grow, double hover, qreal ratio) {
    const HandleModel& model = m_handle->model();
    const Look look = lookOf(model, palette(), m_outlined);
    RestingLook& kept = m_resting;
    if (kept.size == size() && kept.ratio == ratio && kept.grow == grow && kept.hover == hover &&
        kept.vertical == look.vertical && kept.active == look.active && kept.outlined == look.outlined &&
        kept.accent == look.accent && kept.primary == look.primary && kept.window == look.window)
        return;
    kept.size = size();
    kept.ratio = ratio;
    kept.grow = grow;
    kept.hover = hover;
    kept.vertical = look.vertical;
    kept.active = look.active;
    kept.outlined = look.outlined;
    kept.accent = look.accent;
    kept.primary = look.primary;
    kept.window = look.window;
    const QSizeF area(size());
    auto layer = [ratio](QSize side) {
        // Sized in device pixels, so 40 by 200 at a ratio of 1.5 becomes 60 by 300. At least one
        // pixel each way, since a painter cannot open on an empty image.
        QImage image((QSizeF(side) * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    kept.bar = layer(size());
    {
        QPainter p(&kept.bar);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintBar(p, area, look, grow);
    }
    const QRect button = buttonBounds(area, grow, hover);
    kept.buttonAt = button.topLeft();
    kept.button = layer(button.size());
    QPainter p(&kept.button);
    p.setRenderHint(QPainter::Antialiasing, true);
    // paintButton works in widget coordinates; the shift brings the button's corner to the small
    // image's origin.
    p.translate(-button.topLeft());
    paintButton(p, area, look, grow, hover);
}

bool DividerHandleWidget::shimmerShown() const {
    return m_handle && m_handle->model().shimmering() && !m_handle->model().active();
}

QRect DividerHandleWidget::shimmerBand(double t) const {
    const QSizeF area(size());
    const bool vertical = m_handle->model().vertical();
    const QRectF bar = barRect(area, vertical);
    // Cut to the bar: at the start of a period the band lies wholly before it, so the result is
    // empty and there is nothing to mark.
    const QRectF sweep = shimmerSweep(bar, barLength(area, vertical), vertical, t) & bar;
    if (sweep.isEmpty()) return {};
    // The light's edge pixels are partly covered: one more on each side.
    return sweep.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

void DividerHandleWidget::frameTick() {
    const double t = now();
    // A partial repaint needs a resting picture on screen, no motion, a visible light and a fully
    // grown bar. Failing any of these, the whole widget is repainted.
    if (!m_restingPainted || isMoving(t) || !shimmerShown() || m_grow.value(t) != 1) {
        update();
    } else {
        m_shimmerAt = t;
        // Marks the new band and the one last painted. Without the old one, a strip of light would
        // stay behind where the band has moved on.
        update(QRegion(shimmerBand(t)) + m_litBand);
    }
    scheduleFrames();
}

void DividerHandleWidget::press(QMouseEvent* event, int clickCount) {
    const Point local{event->position().x(), event->position().y()};
    // Another button, or a point the handle does not claim, is left unaccepted so that Qt can
    // offer the press to a parent widget.
    if (event->button() != Qt::LeftButton || !m_handle->hitTest(local, bounds())) {
        event->ignore();
        return;
    }
    event->accept();
    // Screen points as the window frames have them (device pixels, y up).
    m_handle->mouseDown(local, bounds(), clickCount, qt::toAppKitPoint(event->globalPosition()));
}

// A double-click thus reaches the handle as a press with count 1, then one with count 2.
void DividerHandleWidget::mousePressEvent(QMouseEvent* event) { press(event, 1); }

// Qt gives the second press of a double-click here instead of as a press.
void DividerHandleWidget::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

void DividerHandleWidget::mouseMoveEvent(QMouseEvent* event) {
    const Point local{event->position().x(), event->position().y()};
    // During a drag the position goes out in screen coordinates, which stay steady even if the
    // widget itself moves, and the cursor is left as it was.
    if (event->buttons() & Qt::LeftButton) {
        m_handle->mouseDragged(qt::toAppKitPoint(event->globalPosition()));
        return;
    }
    updateCursor(local);
}

void DividerHandleWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // No hit test here: a drag that ends away from the handle must still be finished.
    m_handle->mouseUp({event->position().x(), event->position().y()}, bounds());
}

// Sets the cursor on arrival, before any move event has come.
void DividerHandleWidget::enterEvent(QEnterEvent* event) {
    updateCursor({event->position().x(), event->position().y()});
}

void DividerHandleWidget::leaveEvent(QEvent*) {
    m_handle->pointerExited();
    unsetCursor();
}

void DividerHandleWidget::updateCursor(Point local) {
    switch (m_handle->pointerMoved(local, bounds())) {
    case HandleView::Cursor::pointingHand: setCursor(Qt::PointingHandCursor); break;
    case HandleView::Cursor::resizeLeftRight: setCursor(Qt::SizeHorCursor); break;
    case HandleView::Cursor::resizeUpDown: setCursor(Qt::SizeVerCursor); break;
    }
}

// Works from the size it is given, not the widget's present one. Without a widget the region is
// empty.
QRegion QtDividerHandleView::outlineShape(QSize size) const {
    auto* w = static_cast<DividerHandleWidget*>(widget());
    if (!w) return {};
    return dividerHandleHitShape(size, w->handle().model().vertical());
}

} // namespace halvorin::views
