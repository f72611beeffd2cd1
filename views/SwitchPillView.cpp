// The switch pill's painting, its click and its accessibility.
#include "views/SwitchPillView.h"

#include "views/AccessibleFactory.h"
#include "views/QtOverlayViews.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace halvorin::views {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// "rectangle.2.swap": two overlapping window outlines, the front one lower
// right, with a curved arrow above and below that trade places.
void paintSwapSymbol(QPainter& p, const QRectF& box, const QColor& color) {
    const qreal s = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    QPen pen(color, std::max<qreal>(1.2, s / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal w = s * 0.5, h = s * 0.4, r = s * 0.08;
    p.drawRoundedRect(QRectF(square.left(), square.top() + s * 0.08, w, h), r, r);
    p.drawRoundedRect(QRectF(square.right() - w, square.bottom() - h - s * 0.08, w, h), r, r);
    // The arrows: top right curving down, bottom left curving up.
    QPainterPath arrows;
    arrows.moveTo(square.left() + s * 0.62, square.top() + s * 0.14);
    arrows.quadTo(square.right() - s * 0.02, square.top() + s * 0.14, square.right() - s * 0.06,
                  square.top() + s * 0.4);
    arrows.moveTo(square.right() - s * 0.18, square.top() + s * 0.3);
    arrows.lineTo(square.right() - s * 0.06, square.top() + s * 0.42);
    arrows.lineTo(square.right() + s * 0.04, square.top() + s * 0.3);
    arrows.moveTo(square.left() + s * 0.38, square.bottom() - s * 0.14);
    arrows.quadTo(square.left() + s * 0.02, square.bottom() - s * 0.14, square.left() + s * 0.06,
                  square.bottom() - s * 0.4);
    arrows.moveTo(square.left() + s * 0.18, square.bottom() - s * 0.3);
    arrows.lineTo(square.left() + s * 0.06, square.bottom() - s * 0.42);
    arrows.lineTo(square.left() - s * 0.04, square.bottom() - s * 0.3);
    p.drawPath(arrows);
}

// The pill to assistive technologies: a button with its label and help,
// pressed as a click.
class PillElement final : public QAccessibleWidget {
public:
    explicit PillElement(SwitchPillWidget* pill) : QAccessibleWidget(pill, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        const SwitchPillLook& look = pill()->look();
        switch (t) {
        case QAccessible::Name: return qs(look.accessibilityLabel);
        // Some bridges read only the description: it carries the help too.
        case QAccessible::Description:
        case QAccessible::Help: return qs(look.accessibilityHelp);
        default: return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) pill()->press();
    }

private:
    SwitchPillWidget* pill() const { return static_cast<SwitchPillWidget*>(widget()); }
};

} // namespace

QRegion switchPillShape(QSize size) {
    QRegion out;
    for (const QPolygonF& polygon : capsule(QRectF(QPointF(0, 0), QSizeF(size))).toFillPolygons())
        out += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return out;
}

SwitchPillWidget::SwitchPillWidget(std::shared_ptr<const SwitchPillLook> look, std::function<void()> press,
                                   std::function<void()> drag)
    : m_look(std::move(look)), m_press(std::move(press)), m_drag(std::move(drag)) {
    installAccessibleFactory<SwitchPillWidget, PillElement>();
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(qs(m_look->accessibilityLabel));
    setAccessibleDescription(qs(m_look->accessibilityHelp));
}

void SwitchPillWidget::press() {
    // The press may hide the pill and open the picker: run a copy.
    auto action = m_press;
    if (action) action();
}

void SwitchPillWidget::setOutlined(bool outlined) {
    m_outlined = outlined;
    update();
}

void SwitchPillWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The pill sits where users grab a title bar: whether this is a click
    // or the start of a move shows only once the pointer moves or the
    // button is let go.
    if (event->button() == Qt::LeftButton) m_pressedAt = event->globalPosition();
}

void SwitchPillWidget::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton)) return;
    // A hand's tremble is no move; more than that hands the window over
    // while it is still close under the pointer.
    constexpr qreal kMoveDistance = 3;
    if ((event->globalPosition() - *m_pressedAt).manhattanLength() < kMoveDistance) return;
    m_pressedAt.reset();
    // The drag may hide the pill: run a copy.
    auto action = m_drag;
    if (action) action();
}

void SwitchPillWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressedAt) return;
    m_pressedAt.reset();
    press();
}

void SwitchPillWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const SwitchPillLook& look = *m_look;
    const QRectF r = QRectF(rect());
    const QPainterPath shape = capsule(r);
    // The desktop's window background stands for the material: nearly
    // opaque where a compositor blends it, solid where the window is shaped.
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(m_outlined ? 1.0f : 0.92f);
    p.setClipPath(shape);
    p.fillPath(shape, fill);
    // The outline lies inside the border.
    const qreal inset = look.strokeWidth / 2;
    p.strokePath(capsule(r.adjusted(inset, inset, -inset, -inset)),
                 QPen(resolve(look.stroke, palette()), look.strokeWidth));

    QFont font = this->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(look.pointSize))));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QString label = qs(look.label);
    const qreal symbol = look.pointSize + 2;
    const qreal width = symbol + look.spacing + metrics.horizontalAdvance(label);
    const qreal left = r.center().x() - width / 2;
    const QColor ink = palette().color(QPalette::WindowText);
    paintSwapSymbol(p, QRectF(left, r.center().y() - symbol / 2, symbol, symbol), ink);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(left + symbol + look.spacing, r.top(), width, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               label);
}

QRegion QtSwitchPillView::outlineShape(QSize size) const { return switchPillShape(size); }

void QtSwitchPillView::setOutlined(bool outlined) {
    if (auto* pill = static_cast<SwitchPillWidget*>(widget())) pill->setOutlined(outlined);
}

} // namespace halvorin::views
