// The divider handle's painting, pointer handling, cursors and accessibility.
#include "views/DividerHandleView.h"

#include "platform/qt/Glyphs.h"
#include "views/AccessibleFactory.h"
#include "views/QtOverlayViews.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    QColor out;
    out.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                lerp(a.alphaF(), b.alphaF()));
    return out;
}

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A soft shadow around `shape`: rings of fading ink out to `radius`.
void paintShadow(QPainter& p, const QPainterPath& shape, const QColor& ink, double opacity, double radius) {
    const int rings = 3;
    for (int i = rings; i >= 1; --i) {
        const qreal width = 2 * radius * i / rings;
        p.strokePath(shape, QPen(withAlpha(ink, opacity / rings), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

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
    DividerHandleWidget* handleWidget() const { return static_cast<DividerHandleWidget*>(widget()); }
};

constexpr int kMotionFrameMs = 16;

} // namespace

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
    QObject::connect(&m_frames, &QTimer::timeout, this, [this] {
        update();
        scheduleFrames();
    });
    if (m_handle) {
        m_seenGrown = m_handle->model().grown();
        m_grow.set(m_seenGrown ? 1 : 0);
        m_seenHover = m_handle->model().hoveringSwap();
        m_hover.set(m_seenHover ? 1 : 0);
    }
}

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
    if (!model.grown()) {
        m_grow.set(0);
    } else if (!m_seenGrown) {
        if (model.growAnimated())
            m_grow.animate(1, t, Spring{HandleModel::kGrowResponse, HandleModel::kGrowDamping}, 0, 0.002);
        else m_grow.set(1);
    }
    m_seenGrown = model.grown();
    if (model.hoveringSwap() != m_seenHover) {
        m_seenHover = model.hoveringSwap();
        m_hover.animate(m_seenHover ? 1 : 0, t, Spring{0.2, 0.7}, 0, 0.002);
    }
    update();
    scheduleFrames();
}

void DividerHandleWidget::scheduleFrames() {
    const double t = now();
    const bool moving = m_grow.isMoving(t) || m_hover.isMoving(t);
    const bool shimmer = m_handle && m_handle->model().shimmering() && !m_handle->model().active() && isVisible();
    if (!moving && !shimmer) {
        m_frames.stop();
        return;
    }
    const int interval = moving ? kMotionFrameMs : kShimmerFrameMs;
    if (!m_frames.isActive() || m_frames.interval() != interval) m_frames.start(interval);
}

void DividerHandleWidget::showEvent(QShowEvent*) { scheduleFrames(); }

void DividerHandleWidget::hideEvent(QHideEvent*) { m_frames.stop(); }

void DividerHandleWidget::paintEvent(QPaintEvent*) {
    if (!m_handle) return;
    const HandleModel& model = m_handle->model();
    const bool vertical = model.vertical();
    const double t = now();
    const double grow = m_grow.value(t);
    const double hover = m_hover.value(t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect());
    const QPointF c = r.center();
    const QPalette& pal = palette();
    const QColor accent = pal.color(QPalette::Highlight);
    const QColor primary = pal.color(QPalette::WindowText);

    if (m_outlined) {
        // The window is shaped to where the handle takes the pointer: fill
        // that with the window colour, as nothing shows through.
        p.setClipRegion(dividerHandleHitShape(size(), vertical));
        p.fillRect(r, pal.color(QPalette::Window));
        p.setClipping(false);
    }

    // The bar, springing out along its length from the anchor.
    const qreal length = std::max<qreal>(0, (vertical ? r.height() : r.width()) - 2 * kHandleBarPadding);
    const QRectF bar = vertical
                           ? QRectF(c.x() - kHandleBarThickness / 2, kHandleBarPadding, kHandleBarThickness, length)
                           : QRectF(kHandleBarPadding, c.y() - kHandleBarThickness / 2, length, kHandleBarThickness);
    if (length > 0 && grow > 0) {
        p.save();
        const qreal along = kHandleCollapsedScale + (1 - kHandleCollapsedScale) * grow;
        const qreal pivot = (vertical ? r.height() : r.width()) * model.anchor();
        if (vertical) {
            p.translate(0, pivot);
            p.scale(1, along);
            p.translate(0, -pivot);
        } else {
            p.translate(pivot, 0);
            p.scale(along, 1);
            p.translate(-pivot, 0);
        }
        p.setOpacity(std::clamp(grow, 0.0, 1.0));
        const QPainterPath shape = capsule(bar);
        paintShadow(p, shape, model.active() ? accent : QColor(Qt::black), 0.35, 3);
        p.fillPath(shape, model.active() ? accent : withAlpha(primary, 0.8));
        if (model.shimmering() && !model.active()) {
            // A band of light sweeping along the bar once per period,
            // entering fully hidden and leaving fully past the end.
            const double phase = std::fmod(std::max(0.0, t), kShimmerPeriod) / kShimmerPeriod;
            const qreal band = std::max<qreal>(90, 0.22 * length);
            const qreal offset = phase * (length + band) - band;
            const QRectF sweep = vertical ? QRectF(bar.left(), bar.top() + offset, bar.width(), band)
                                          : QRectF(bar.left() + offset, bar.top(), band, bar.height());
            QLinearGradient gradient(sweep.topLeft(), vertical ? sweep.bottomLeft() : sweep.topRight());
            gradient.setColorAt(0, QColor(255, 255, 255, 0));
            gradient.setColorAt(0.5, QColor(255, 255, 255, static_cast<int>(0.95 * 255)));
            gradient.setColorAt(1, QColor(255, 255, 255, 0));
            p.setClipPath(shape);
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            p.fillRect(sweep, gradient);
        }
        p.restore();
    }

    // The swap button.
    const qreal scale = kHandleButtonCollapsedScale + (1 - kHandleButtonCollapsedScale) * grow +
                        (kHandleButtonHoverScale - 1) * hover;
    const qreal side = kHandleButtonSize * std::max<qreal>(0, scale);
    if (side > 0) {
        const QRectF button(c.x() - side / 2, c.y() - side / 2, side, side);
        QPainterPath circle;
        circle.addEllipse(button);
        paintShadow(p, circle, Qt::black, 0.3, 3);
        QColor material = pal.color(QPalette::Window);
        material.setAlphaF(m_outlined ? 1.0f : 0.92f);
        p.fillPath(circle, material);
        const qreal stroke = 1.5 * scale;
        QPainterPath ring;
        ring.addEllipse(button.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        p.strokePath(ring, QPen(mix(withAlpha(primary, 0.25), accent, hover), stroke));
        const qreal symbol = kHandleSymbolSize * scale;
        qt::paintGlyph(p, vertical ? "arrow.left.arrow.right" : "arrow.up.arrow.down",
                       QRectF(c.x() - symbol / 2, c.y() - symbol / 2, symbol, symbol), mix(primary, accent, hover));
    }
}

void DividerHandleWidget::press(QMouseEvent* event, int clickCount) {
    const Point local{event->position().x(), event->position().y()};
    if (event->button() != Qt::LeftButton || !m_handle->hitTest(local, bounds())) {
        event->ignore();
        return;
    }
    event->accept();
    // Screen points with y growing upwards, as the drag reports them.
    const QPointF global = event->globalPosition();
    m_handle->mouseDown(local, bounds(), clickCount, {global.x(), -global.y()});
}

void DividerHandleWidget::mousePressEvent(QMouseEvent* event) { press(event, 1); }

// Qt gives the second press of a double-click here instead of as a press.
void DividerHandleWidget::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

void DividerHandleWidget::mouseMoveEvent(QMouseEvent* event) {
    const Point local{event->position().x(), event->position().y()};
    if (event->buttons() & Qt::LeftButton) {
        const QPointF global = event->globalPosition();
        m_handle->mouseDragged({global.x(), -global.y()});
        return;
    }
    updateCursor(local);
}

void DividerHandleWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_handle->mouseUp({event->position().x(), event->position().y()}, bounds());
}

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

QRegion QtDividerHandleView::outlineShape(QSize size) const {
    auto* w = static_cast<DividerHandleWidget*>(widget());
    if (!w) return {};
    return dividerHandleHitShape(size, w->handle().model().vertical());
}

} // namespace halvorin::views
