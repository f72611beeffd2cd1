// The launch placeholder's painting.
#include "views/PlaceholderView.h"

#include "views/PickerImages.h"
#include "views/QtPickerImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTimerEvent>

#include <cmath>

namespace halvorin::views {

namespace {
// Paints a centred stack of icon, label and, while the look asks for it, a ring of spokes that
// seems to turn. The look is shared and read afresh on each paint, so after a change to it
// lookChanged has to run to bring the accessible name, the timer and the picture into line. Timer
// ticks only advance m_step and ask for a repaint.
constexpr double kRadius = 16;
constexpr double kBorder = 1.5;
constexpr double kIcon = 72;
constexpr double kSpacing = 12;
constexpr double kSpinner = 16;
constexpr int kSpokes = 12;
constexpr int kSpinInterval = 80; // ms per spoke
} // namespace

PlaceholderWidget::PlaceholderWidget(std::shared_ptr<const LaunchPlaceholderLook> look) : m_look(std::move(look)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromStdString(m_look->label));
}

void PlaceholderWidget::lookChanged() {
    setAccessibleName(QString::fromStdString(m_look->label));
    // The timer runs only while the look spins and the widget is visible; showEvent comes through
    // here to start it again after hideEvent stopped it. A running timer is left alone, since a
    // restart would put off its next tick.
    if (!m_look->spinning) m_spin.stop();
    else if (isVisible() && !m_spin.isActive()) m_spin.start(kSpinInterval, this);
    update();
}

void PlaceholderWidget::showEvent(QShowEvent*) { lookChanged(); }
void PlaceholderWidget::hideEvent(QHideEvent*) { m_spin.stop(); }

void PlaceholderWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_spin.timerId()) return QWidget::timerEvent(event);
    m_step = (m_step + 1) % kSpokes;
    update();
}

void PlaceholderWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The pen straddles the path, so half its width (0.75) is taken off each side to keep the
    // border inside the widget.
    const QRectF card = QRectF(rect()).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    // A heads-up card: dark and translucent where a compositor blends it,
    // dark and solid elsewhere.
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.6f);
    p.setPen(QPen(accent, kBorder));
    p.setBrush(QColor(28, 28, 30, 224));
    p.drawRoundedRect(card, kRadius, kRadius);

    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const double labelHeight = metrics.height();
    const bool spinning = m_look->spinning;
    // With a label 18 high the stack is 72 + 12 + 18 = 102, or 130 with the spinner's 12 + 16, and
    // starts half of that above the centre.
    const double height = kIcon + kSpacing + labelHeight + (spinning ? kSpacing + kSpinner : 0);
    double top = card.center().y() - height / 2;

    if (const QImage* icon = qtImage(m_look->icon))
        drawFitted(p, *icon, QRectF(card.center().x() - kIcon / 2, top, kIcon, kIcon));
    top += kIcon + kSpacing;

    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 150));
    const QString label = metrics.elidedText(QString::fromStdString(m_look->label), Qt::ElideRight, card.width() - 24);
    p.drawText(QRectF(card.left(), top, card.width(), labelHeight), Qt::AlignHCenter | Qt::AlignTop, label);
    top += labelHeight + kSpacing;

    if (!spinning) return;
    const QPointF centre(card.center().x(), top + kSpinner / 2);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at m_step has age 0 and alpha 230, and the one just ahead of it age 11 and
        // alpha 54, a tail that trails clockwise. Adding kSpokes keeps the remainder from going
        // negative: step 0, spoke 1 gives 11.
        const int age = (m_step - i + kSpokes) % kSpokes;
        const double angle = 2 * M_PI * i / kSpokes;
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.setPen(QPen(QColor(255, 255, 255, 230 - age * 16), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + dir * (kSpinner * 0.25), centre + dir * (kSpinner * 0.5));
    }
}

} // namespace halvorin::views
