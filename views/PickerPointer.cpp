// The picker's view under the pointer: hover selects, a click picks, the
// wheel scrolls, tool tips explain; and what assistive technologies reach.
#include "views/PickerView.h"

#include "views/QtPickerImage.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace halvorin::views {

namespace PP = PickerPresentation;
using namespace pickerMetrics;

// The star's square in the view's coordinates, worked out from the card's resting place in the
// layout and not from its moving tweens. Empty when the card is scrolled out of the body or its
// item has no usual partner.
std::optional<QRectF> PickerView::partnerStarFrame(int index) const {
    auto frame = cardFrame(index);
    if (!frame) return std::nullopt;
    const auto visible = m_model->visible();
    if (index < 0 || index >= static_cast<int>(visible.size()) ||
        !visible[static_cast<std::size_t>(index)]->usualPartner)
        return std::nullopt;
    const PickerItem& item = *visible[static_cast<std::size_t>(index)];
    // The star follows the icon, or takes the icon's place at the inset when there is no image to
    // draw.
    double x = frame->left() + kCardInset + (qtImage(item.icon) ? kIconSize + kLabelSpacing : 0);
    const double midY = frame->top() + kCardInset + kPreviewHeight + 9 + kLabelRowHeight / 2;
    return QRectF(x, midY - kStarSize / 2, kStarSize, kStarSize);
}

// With no curve the cards jump to their new places, and those no longer laid out are dropped at
// once.
void PickerView::resizeEvent(QResizeEvent*) { relayout(std::nullopt); }

void PickerView::mouseMoveEvent(QMouseEvent* event) {
    auto index = cardIndexAt(event->position());
    // Entering a card selects it; leaving one changes nothing.
    if (index && index != m_hovered) m_model->select(*index);
    // Kept even when empty, so crossing a gap and coming back selects again, while moves within
    // one card leave a selection made by the keyboard alone.
    m_hovered = index;
}

void PickerView::leaveEvent(QEvent*) { m_hovered.reset(); }

// A press only notes where it began; the release decides whether it was a click.
void PickerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressedCard = cardIndexAt(event->position());
    m_pressedButton = m_layout.button.contains(event->position());
}

void PickerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto pressedCard = std::exchange(m_pressedCard, std::nullopt);
    const bool pressedButton = std::exchange(m_pressedButton, false);
    // Copies: either action may close the picker, and with it this view's model link.
    std::shared_ptr<PickerModel> model = m_model;
    if (pressedButton && m_layout.button.contains(event->position())) {
        auto enable = model->onEnablePreviews;
        enable();
        return;
    }
    auto index = cardIndexAt(event->position());
    // The first test matters: two empty optionals compare equal, so a click outside the cards
    // would otherwise go on to read an empty index.
    if (pressedCard && index == pressedCard) {
        const auto visible = model->visible();
        if (*index >= 0 && *index < static_cast<int>(visible.size()))
            model->activate(*visible[static_cast<std::size_t>(*index)]);
    }
}

void PickerView::wheelEvent(QWheelEvent* event) {
    // Pixel deltas are used as they come; otherwise a usual wheel notch, 120 in angleDelta,
    // scrolls 48 pixels.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 48;
    // A positive delta moves towards the top, so it is subtracted; scrollTo keeps the offset in
    // range.
    scrollTo(m_scroll - delta);
    event->accept();
}

std::optional<std::string> PickerView::tooltipAt(QPointF point) const {
    if (m_layout.button.contains(point)) return std::string(PP::kPreviewsTip);
    // The star answers within 3 pixels around it, but only while the point is also on its card.
    if (auto index = cardIndexAt(point))
        if (auto star = partnerStarFrame(*index); star && star->adjusted(-3, -3, 3, 3).contains(point))
            return std::string(PP::kPartnerTip);
    return std::nullopt;
}

bool PickerView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (auto tip = tooltipAt(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromStdString(*tip), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// --- Accessibility.

int PickerView::accessibleCardCount() const { return static_cast<int>(m_model->visible().size()); }

std::string PickerView::accessibleCardLabel(int index) const {
    const auto visible = m_model->visible();
    if (index < 0 || index >= static_cast<int>(visible.size())) return {};
    return PP::accessibilityLabel(*visible[static_cast<std::size_t>(index)]);
}

// Unlike the label, the index is passed on without a range check.
std::string PickerView::accessibleCardHint(int index) const {
    return PP::accessibilityHint(index, m_model->keys().query);
}

// Takes the same path as a click on the card; an index outside the visible list does nothing.
void PickerView::accessibleActivate(int index) {
    std::shared_ptr<PickerModel> model = m_model;
    const auto visible = model->visible();
    if (index < 0 || index >= static_cast<int>(visible.size())) return;
    model->activate(*visible[static_cast<std::size_t>(index)]);
}

} // namespace halvorin::views
