// The picker's view: made from its model, laid out again as the model
// changes, and animated on the main queue's clock while something moves.
#include "views/PickerView.h"

#include "platform/Platform.h"
#include "views/FilterField.h"
#include "views/PickerAccessibility.h"
#include "views/QtPickerImage.h"

#include <QEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvorin::views {

namespace PP = PickerPresentation;
using namespace pickerMetrics;

namespace {

constexpr double kFrameInterval = 1.0 / 60;
// The smallest change of opacity a screen shows.
constexpr double kOpacityStep = 1.0 / 255;

const Spring kQuerySpring{0.3, 0.82};
const Spring kSelectionSpring{0.25, 0.7};
const Spring kAppearSpring{0.32, 0.78};
const Spring kEntranceSpring{0.4, 0.8};
const Ease kPickedFade{platform::TimingFunction::easeIn, 0.15};
const Ease kPreviewFade{platform::TimingFunction::easeOut, 0.25};

} // namespace

PickerView::PickerView(std::shared_ptr<PickerModel> model)
    : m_model(std::move(model)), m_queue(&platform::mainQueue()), m_self(std::make_shared<PickerView*>(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    installPickerAccessibility();

    if (m_model) {
        m_lastQuery = m_model->keys().query;
        m_lastBrowsing = m_model->keys().browsing;
        if (m_model->appeared()) m_sheetScale.set(1);
        if (m_model->pickedID()) m_sheetOpacity.set(0);
        m_observer = m_model->addObserver(
            [this](PickerModel::Field field, std::optional<PickerModel::Spring> animation) {
                modelChanged(field, animation);
            });
    }
    relayout(std::nullopt);

    // The caret's timeline starts with the field.
    m_caretTick = m_queue->wallClock();
    std::weak_ptr<PickerView*> weak = m_self;
    m_caretTimer = m_queue->every(PP::kCaretPeriod, [weak] {
        if (auto self = weak.lock()) (*self)->tickCaret();
    });
}

PickerView::~PickerView() {
    if (m_model) m_model->removeObserver(m_observer);
    // The queue belongs to the desktop the view was made on; it may be gone.
    if (platform::isInstalled() && &platform::mainQueue() == m_queue) {
        m_queue->cancel(m_caretTimer);
        if (m_frameTimer) m_queue->cancel(m_frameTimer);
    }
}

// --- Layout.

PickerLayout PickerView::computeLayout() const {
    if (!m_model) return {};
    return layOutPicker(*m_model, QRectF(rect()), font());
}

void PickerView::relayout(std::optional<Curve> curve) {
    const double now = m_queue->now();
    PickerLayout next = computeLayout();
    const bool appeared = m_model && m_model->appeared();
    const int selected = m_model ? m_model->keys().selected : -1;

    for (auto it = m_cards.begin(); it != m_cards.end();) {
        CardMotion& motion = it->second;
        auto placed = next.cards.find(it->first);
        if (placed != next.cards.end()) {
            motion.index = placed->second.index;
            motion.item = placed->second.item;
            const QRectF& f = placed->second.frame;
            if (curve) {
                motion.x.animate(f.x(), now, *curve);
                motion.y.animate(f.y(), now, *curve);
                motion.width.animate(f.width(), now, *curve);
                motion.height.animate(f.height(), now, *curve);
                if (motion.leaving) motion.presence.animate(1, now, *curve);
            } else {
                motion.x.set(f.x());
                motion.y.set(f.y());
                motion.width.set(f.width());
                motion.height.set(f.height());
                motion.presence.set(1);
            }
            motion.leaving = false;
            ++it;
        } else if (curve && !motion.leaving) {
            motion.leaving = true;
            motion.presence.animate(0, now, *curve);
            ++it;
        } else if (curve) {
            ++it; // already on its way out
        } else {
            it = m_cards.erase(it);
        }
    }
    for (const auto& [id, placed] : next.cards) {
        if (m_cards.count(id)) continue;
        CardMotion motion;
        motion.index = placed.index;
        motion.item = placed.item;
        motion.x.set(placed.frame.x());
        motion.y.set(placed.frame.y());
        motion.width.set(placed.frame.width());
        motion.height.set(placed.frame.height());
        motion.selection.set(placed.index == selected ? 1 : 0);
        motion.entrance.set(appeared ? 1 : 0);
        motion.preview.set(m_model->thumbnails().count(id) ? 1 : 0);
        if (curve) {
            motion.presence.set(0);
            motion.presence.animate(1, now, *curve);
        } else {
            motion.presence.set(1);
        }
        m_cards.emplace(id, motion);
    }
    m_layout = std::move(next);
    m_scroll = std::clamp(m_scroll, 0.0, maxScrollOffset());
    if (curve) startTicking();
    wantPreviewsInView();
}

void PickerView::showEvent(QShowEvent*) { wantPreviewsInView(); }

void PickerView::wantPreviewsInView() {
    // Hidden, the view may not have its size yet.
    if (!m_model || !m_model->previewsEnabled || !isVisible()) return;
    // The body as scrolled, and a row of cards beyond it either way, so
    // that a short scroll finds its previews already on their way.
    const double reach = kCardHeight + kRowSpacing;
    const QRectF shown(0, m_scroll - reach, m_layout.body.width(), m_layout.body.height() + 2 * reach);
    std::vector<int> ids;
    for (const auto& [id, placed] : m_layout.cards)
        if (placed.item && placed.item->window && placed.frame.intersects(shown)) ids.push_back(id);
    m_model->wantPreviews(ids);
}

double PickerView::maxScrollOffset() const { return std::max(0.0, m_layout.contentHeight - m_layout.body.height()); }

void PickerView::scrollTo(double offset) {
    const double scroll = std::clamp(offset, 0.0, maxScrollOffset());
    if (scroll == m_scroll) return;
    m_scroll = scroll;
    invalidate(m_layout.body.toAlignedRect());
    wantPreviewsInView();
}

std::vector<std::string> PickerView::sectionTitles() const {
    std::vector<std::string> out;
    if (!m_model) return out;
    for (const auto& section : PP::sections(*m_model)) out.push_back(section.title);
    if (m_model->visible().empty()) out.clear();
    return out;
}

std::optional<QRectF> PickerView::cardFrame(int index) const {
    for (const auto& [id, placed] : m_layout.cards) {
        if (placed.index != index) continue;
        const QRectF frame = placed.frame.translated(m_layout.body.left(), m_layout.body.top() - m_scroll);
        if (!frame.intersects(m_layout.body)) return std::nullopt;
        return frame;
    }
    return std::nullopt;
}

std::optional<int> PickerView::cardIndexAt(QPointF point) const {
    if (!m_layout.body.contains(point)) return std::nullopt;
    const QPointF inContent(point.x() - m_layout.body.left(), point.y() - m_layout.body.top() + m_scroll);
    for (const auto& [id, placed] : m_layout.cards)
        if (placed.frame.contains(inContent)) return placed.index;
    return std::nullopt;
}

// --- The model and the clock.

void PickerView::modelChanged(PickerModel::Field field, std::optional<PickerModel::Spring> animation) {
    using Field = PickerModel::Field;
    const double now = m_queue->now();
    switch (field) {
    case Field::keys: {
        const PickerKeys& keys = m_model->keys();
        const bool queryChanged = keys.query != m_lastQuery;
        const bool browsingChanged = keys.browsing != m_lastBrowsing;
        std::optional<Curve> curve;
        if (animation) curve = Spring{animation->response, animation->dampingFraction};
        else if (queryChanged) curve = kQuerySpring;
        m_lastQuery = keys.query;
        m_lastBrowsing = keys.browsing;
        if (queryChanged || browsingChanged || curve) {
            if (queryChanged) m_scroll = 0;
            relayout(curve);
            syncSelection(now);
            break;
        }
        // The field's width follows select-all; the cards stay, and a new
        // selection springs on the frames that follow.
        const QRectF field = m_layout.field;
        const PickerLayout next = computeLayout();
        m_layout.field = next.field;
        m_layout.title = next.title;
        syncSelection(now);
        m_drawnCaret = caretOpacity();
        invalidate(QRegion(field.adjusted(-4, -4, 4, 4).toAlignedRect()) +
                   QRegion(m_layout.field.adjusted(-4, -4, 4, 4).toAlignedRect()));
        return;
    }
    case Field::appeared:
        if (m_model->appeared()) {
            announceSearchFocus(*this);
            // Both come to rest once what is left is less than half a pixel
            // of growth, or a step of opacity a screen shows.
            const double halfDiagonal = std::hypot(width(), height()) / 2;
            m_sheetScale.animate(1, now, kAppearSpring, 0, 0.5 / std::max(1.0, halfDiagonal));
            for (auto& [id, motion] : m_cards)
                motion.entrance.animate(1, now, kEntranceSpring, std::min(motion.index, 12) * 0.025, kOpacityStep);
        } else {
            m_sheetScale.set(0.97);
            for (auto& [id, motion] : m_cards) motion.entrance.set(0);
        }
        startTicking();
        break;
    case Field::pickedID:
        m_sheetOpacity.animate(m_model->pickedID() ? 0 : 1, now, kPickedFade);
        startTicking();
        break;
    case Field::thumbnails: previewsChanged(now); return;
    case Field::lastEdit:
        // Only the caret shows the time of the last edit.
        m_drawnCaret = caretOpacity();
        invalidate(m_layout.field.adjusted(-4, -4, 4, 4).toAlignedRect());
        return;
    }
    m_drawnCaret = caretOpacity();
    invalidate(rect());
}

void PickerView::previewsChanged(double now) {
    // A preview that comes fades in over its card; one that is replaced is
    // painted again on its card alone. The frames that follow paint the rest.
    bool fading = false;
    for (auto& [id, motion] : m_cards) {
        const auto found = m_model->thumbnails().find(id);
        const QImage* image = found == m_model->thumbnails().end() ? nullptr : qtImage(found->second);
        const qint64 key = image ? image->cacheKey() : 0;
        qint64& drawn = m_previewKeys[id]; // 0 before any preview
        if (drawn == key) continue;
        drawn = key;
        if (key && motion.preview.target() < 1) {
            motion.preview.animate(1, now, kPreviewFade);
            fading = true;
        } else {
            invalidate(cardBounds(motion, now).toAlignedRect());
        }
    }
    if (fading) startTicking();
}

void PickerView::syncSelection(double now) {
    const int selected = m_model->keys().selected;
    if (selected != m_announcedSelection && isVisible()) announceSelection(*this, selected);
    m_announcedSelection = selected;
    bool moved = false;
    for (auto& [id, motion] : m_cards) {
        if (motion.leaving) continue;
        const double target = motion.index == selected ? 1 : 0;
        if (motion.selection.target() != target) {
            motion.selection.animate(target, now, kSelectionSpring, 0, kOpacityStep);
            moved = true;
        }
    }
    if (moved) startTicking();
}

bool PickerView::isAnimating() const {
    const double now = m_queue->now();
    if (m_sheetScale.isMoving(now) || m_sheetOpacity.isMoving(now)) return true;
    for (const auto& [id, m] : m_cards)
        for (const Tween* t : {&m.x, &m.y, &m.width, &m.height, &m.selection, &m.presence, &m.entrance, &m.preview})
            if (t->isMoving(now)) return true;
    return false;
}

void PickerView::startTicking() {
    if (m_frameTimer) return;
    std::weak_ptr<PickerView*> weak = m_self;
    m_frameTimer = m_queue->every(kFrameInterval, [weak] {
        if (auto self = weak.lock()) (*self)->tick();
    });
}

QRectF PickerView::cardBounds(const CardMotion& m, double now) const {
    const QRectF frame = drawnFrame(m, now);
    // Growth when selected (3 %, and a spring's overshoot), the glow a
    // corner radius around and 4 points down, and the entrance's rise.
    const double grow = 0.03 * std::max(frame.width(), frame.height()) + kCardRadius + 2;
    const double rise = kEntranceRise * std::clamp(1 - m.entrance.value(now), 0.0, 1.0) + 1;
    return frame.adjusted(-grow, -grow, grow, grow + 4 + rise)
        .translated(m_layout.body.left(), m_layout.body.top() - m_scroll)
        .intersected(m_layout.body);
}

void PickerView::invalidate(const QRegion& region) {
    if (region.isEmpty()) return;
    m_invalidated += region;
    if (!m_sheetImageStale) m_sheetDirty += region;
    update(region);
}

void PickerView::tick() {
    const double now = m_queue->now();
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it->second.leaving && !it->second.presence.isMoving(now)) it = m_cards.erase(it);
        else ++it;
    }

    // Only what looks different from the last frame is painted again: the
    // whole sheet while it grows or fades, else the cards that moved.
    const std::array<double, 2> sheet{m_sheetScale.value(now), m_sheetOpacity.value(now)};
    bool whole = sheet != m_drawnSheet;
    m_drawnSheet = sheet;
    QRegion dirty;
    for (auto it = m_drawn.begin(); it != m_drawn.end();) {
        if (m_cards.count(it->first)) {
            ++it;
        } else {
            dirty += it->second.bounds.toAlignedRect();
            m_pictures.erase(it->first);
            m_barePictures.erase(it->first);
            it = m_drawn.erase(it);
        }
    }
    for (const auto& [id, m] : m_cards) {
        Drawn now_drawn{cardBounds(m, now),
                        {m.x.value(now), m.y.value(now), m.width.value(now), m.height.value(now),
                         m.selection.value(now), m.presence.value(now), m.entrance.value(now), m.preview.value(now),
                         m_scroll}};
        auto [found, added] = m_drawn.try_emplace(id, now_drawn);
        if (!added && found->second.look == now_drawn.look) continue;
        if (!added) dirty += found->second.bounds.toAlignedRect();
        dirty += now_drawn.bounds.toAlignedRect();
        found->second = now_drawn;
    }
    // While the sheet grows or fades every pixel of it changes on the
    // screen, but its image only where a card moved.
    invalidate(dirty);
    if (whole) {
        m_invalidated = QRegion(rect());
        update();
    }

    if (!isAnimating()) {
        m_queue->cancel(m_frameTimer);
        m_frameTimer = 0;
    }
}

double PickerView::caretOpacity() const {
    const PickerKeys& keys = m_model->keys();
    return keys.allSelected ? 0 : FilterField(keys.query, m_model->lastEdit(), false).caretOpacity(m_caretTick);
}

void PickerView::tickCaret() {
    m_caretTick = m_queue->wallClock();
    // The field is painted again only when the caret turns on or off.
    if (!m_model) return;
    const double caret = caretOpacity();
    if (caret == m_drawnCaret) return;
    m_drawnCaret = caret;
    invalidate(m_layout.field.adjusted(-4, -4, 4, 4).toAlignedRect());
}

void PickerView::changeEvent(QEvent* event) {
    // Pictures painted in another palette or font are no longer what the view shows.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        m_pictures.clear();
        m_barePictures.clear();
        m_chromeKey.clear();
        if (event->type() == QEvent::FontChange) relayout(std::nullopt);
        invalidate(rect());
    }
    QWidget::changeEvent(event);
}

} // namespace halvorin::views
