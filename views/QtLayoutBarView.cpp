// Painting the layout bar with QPainter.
#include "views/QtLayoutBarView.h"

#include "manipulation/LayoutBar.h"
#include "views/QtOverlayViews.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace halvorin::views {

namespace {
// Paints a bar of template tiles whose cells light up as the shared model's hovered slot moves.
// Each cell has a tween in m_highlight, indexed by template and slot: modelChanged sends the
// tweens towards what the model says, while settle sets them there at once. A frame timer repaints
// as long as a tween moves and then stops itself. Tweens are started, tested and painted with
// times from now(), so they share one clock.
QRectF qtRect(const Rect& r) { return QRectF(r.minX(), r.minY(), r.width(), r.height()); }

QPainterPath roundedRect(const QRectF& r, qreal radius) {
    QPainterPath path;
    // Keeps the radius between 0 and half the shorter side: a 10 by 6 rectangle asked for radius 5
    // gets 3.
    radius = std::max<qreal>(0, std::min(radius, std::min(r.width(), r.height()) / 2));
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Blends each channel, alpha included, in a straight line: from alpha 0.18 to 1 at t = 0.25 gives
// 0.385. Clamping t keeps the result between the two colours, within the range setRgbF accepts.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    QColor out;
    out.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                lerp(a.alphaF(), b.alphaF()));
    return out;
}

bool isHovered(const LayoutBarModel& model, int templateIndex, int slot) {
    return model.hovered && model.hovered->templateIndex == templateIndex && model.hovered->slot == slot;
}

constexpr int kFrameMilliseconds = 16;
} // namespace

// Builds the bar's rounded outline as a region of whole pixels, so its corners are stepped where
// the painted ones are smooth. An empty size gives an empty region.
QRegion layoutBarShape(QSize size) {
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    if (bounds.isEmpty()) return {};
    QRegion out;
    for (const QPolygonF& polygon : roundedRect(bounds, kBarCornerRadius).toFillPolygons())
        out += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return out;
}

LayoutBarWidget::LayoutBarWidget(std::shared_ptr<const LayoutBarModel> model) : m_model(std::move(model)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // now() counts from here, so the clock has to run before a tween is animated or painted.
    m_clock.start();
    // The templates' own header cannot follow Qt's, whose keywords include the
    // name of their slot list: the bar answers for them.
    for (int i = 0; i < LayoutBar::templateCount(); ++i)
        m_highlight.emplace_back(static_cast<std::size_t>(LayoutBar::slotCount(i)), Tween(0));
    // A cell that is already hovered starts out lit instead of fading in.
    if (m_model) settle();
    m_frames.setInterval(kFrameMilliseconds);
    QObject::connect(&m_frames, &QTimer::timeout, this, [this] {
        const double t = now();
        bool moving = false;
        for (const auto& cells : m_highlight)
            for (const auto& cell : cells) moving = moving || cell.isMoving(t);
        // The update below also runs on the tick that finds everything at rest, so the last frame
        // shows the cells' final values.
        if (!moving) m_frames.stop();
        update();
    });
}

double LayoutBarWidget::now() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e9; }

void LayoutBarWidget::modelChanged() {
    if (!m_model) return;
    const double t = now();
    bool changed = false;
    for (std::size_t i = 0; i < m_highlight.size(); ++i)
        for (std::size_t j = 0; j < m_highlight[i].size(); ++j) {
            const double target = isHovered(*m_model, static_cast<int>(i), static_cast<int>(j)) ? 1 : 0;
            // Only cells whose target differs are animated; otherwise each call would restart
            // fades already under way. When the pointer goes from slot 0 to slot 1, just those two
            // get a new target.
            if (m_highlight[i][j].target() == target) continue;
            m_highlight[i][j].animate(target, t, Ease{platform::TimingFunction::easeOut, kHighlightDuration});
            changed = true;
        }
    if (changed && !m_frames.isActive()) m_frames.start();
    update();
}

// Drops any fade in progress: cells jump to 1 or 0, and all go to 0 without a model. No tween
// moves after that, so the frame timer can stop.
void LayoutBarWidget::settle() {
    for (std::size_t i = 0; i < m_highlight.size(); ++i)
        for (std::size_t j = 0; j < m_highlight[i].size(); ++j)
            m_highlight[i][j].set(m_model && isHovered(*m_model, static_cast<int>(i), static_cast<int>(j)) ? 1 : 0);
    m_frames.stop();
    update();
}

void LayoutBarWidget::setOutlined(bool outlined) {
    if (outlined == m_outlined) return;
    m_outlined = outlined;
    update();
}

void LayoutBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPalette& pal = palette();
    const QColor label = resolve({SemanticColor::label, 1}, pal);
    const QColor secondary = resolve({SemanticColor::secondaryLabel, 1}, pal);
    const QColor accent = resolve({SemanticColor::accent, 1}, pal);

    // The strip: the window colour, see-through a little where a compositor
    // blends it, opaque on a shaped window, with a faint border inside its edge.
    const QRectF bounds = rect();
    QColor background = pal.color(QPalette::Window);
    background.setAlphaF(m_outlined ? 1.0f : static_cast<float>(kBarBackgroundAlpha));
    painter.fillPath(roundedRect(bounds, kBarCornerRadius), background);
    painter.setPen(QPen(resolve({SemanticColor::label, kBarBorderAlpha}, pal), 1));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen's width keeps the line inside the bar's edge, and the radius
    // shrinks by the same half so that both curves stay parallel.
    painter.drawPath(roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kBarCornerRadius - 0.5));

    // Read once, so that all the cells in this frame are painted for the same instant.
    const double t = now();
    QFont nameFont = font();
    nameFont.setPixelSize(static_cast<int>(kNamePixelSize));
    for (int i = 0; i < LayoutBar::templateCount(); ++i) {
        // A hovered slot makes its whole tile active. Tile shade, plain cell colour and label
        // switch at once; only the cells' highlights fade.
        const bool active = m_model && m_model->hovered && m_model->hovered->templateIndex == i;
        painter.setPen(Qt::NoPen);
        // The tile's black has alpha 71 when active and 46 otherwise (255 × 0.28 and 255 × 0.18,
        // rounded).
        painter.fillPath(roundedRect(qtRect(LayoutBar::tileRect(i)), kTileCornerRadius),
                         QColor(0, 0, 0, static_cast<int>(std::lround(255 * (active ? 0.28 : 0.18)))));
        QColor plain = label;
        plain.setAlphaF(label.alphaF() * static_cast<float>(active ? 0.32 : 0.18));
        const auto& cells = m_highlight[static_cast<std::size_t>(i)];
        for (int j = 0; j < static_cast<int>(cells.size()); ++j) {
            const double lit = cells[static_cast<std::size_t>(j)].value(t);
            painter.fillPath(roundedRect(qtRect(LayoutBar::slotRect(i, j)), kCellCornerRadius),
                             mix(plain, accent, lit));
        }
        QFont f = nameFont;
        f.setWeight(active ? QFont::DemiBold : QFont::Normal);
        painter.setFont(f);
        painter.setPen(active ? label : secondary);
        painter.drawText(qtRect(LayoutBar::labelFrame(i)), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(LayoutBar::templateName(i)));
    }
}

} // namespace halvorin::views
