// Painting the picker's sheet, its cards and their motion.
#include "views/PickerView.h"

#include "platform/Platform.h"
#include "platform/qt/Glyphs.h"
#include "views/FilterField.h"
#include "views/PickerAccessibility.h"
#include "views/PickerPalette.h"
#include "views/QtPickerImage.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvorin::views {

namespace PP = PickerPresentation;

namespace {

constexpr double kFrameInterval = 1.0 / 60;
constexpr double kHeaderSpacing = 10;
constexpr double kSectionHeaderGap = 8; // between a section's title and its cards
constexpr double kLabelSpacing = 7;
constexpr double kIconSize = 18;
constexpr double kStarSize = 10;
constexpr double kPreviewIcon = 76;
constexpr double kBadgeSize = 20;
constexpr double kBadgeInset = 7;
constexpr double kEntranceRise = 14;
constexpr double kCaptionSize = 11;
constexpr double kTitle3Size = 15;
const QColor kStarYellow(255, 204, 0);

const Spring kQuerySpring{0.3, 0.82};
const Spring kSelectionSpring{0.25, 0.7};
const Spring kAppearSpring{0.32, 0.78};
const Spring kEntranceSpring{0.4, 0.8};
const Ease kPickedFade{platform::TimingFunction::easeIn, 0.15};
const Ease kPreviewFade{platform::TimingFunction::easeOut, 0.25};

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// A cheap, smooth blur: down to a fraction of the size and back up.
QImage blurred(const QImage& source, double radius) {
    if (source.isNull() || radius <= 0) return source;
    const double factor = std::max(1.0, radius / 2.5);
    const QSize small(std::max(1, static_cast<int>(source.width() / factor)),
                      std::max(1, static_cast<int>(source.height() / factor)));
    QImage out = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out = out.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The mask in one colour, keeping its alpha.
QImage tinted(const QImage& mask, const QColor& color) {
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

// A soft shadow of a rounded rectangle, `blur` wide, as an image `blur`
// larger than the rectangle on every side.
QImage roundedShadow(QSizeF size, double radius, double blur, const QColor& color) {
    const int pad = static_cast<int>(std::ceil(blur));
    QImage mask(QSize(static_cast<int>(std::ceil(size.width())) + 2 * pad,
                      static_cast<int>(std::ceil(size.height())) + 2 * pad),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    return tinted(blurred(mask, blur), color);
}

void drawFitted(QPainter& painter, const QImage& image, const QRectF& area) {
    if (image.isNull() || area.isEmpty()) return;
    const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.drawImage(target, image);
}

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

PickerView::Layout PickerView::computeLayout() const {
    Layout out;
    if (!m_model) return out;
    const QRectF content = QRectF(rect()).adjusted(kSheetInset, kSheetInset, -kSheetInset, -kSheetInset);
    const QFont base = font();

    // Header: the title on the left, the field on the right.
    const FilterField field(m_model->keys().query, m_model->lastEdit(), m_model->keys().allSelected);
    const QSizeF ideal = field.idealSize(base);
    const QFontMetricsF titleMetrics(pickerFont(base, 15, QFont::DemiBold));
    const double headerHeight = std::max(titleMetrics.height(), ideal.height());
    const double titleWidth = titleMetrics.horizontalAdvance(QString::fromStdString(PP::headerTitle(*m_model)));
    const double fieldRoom = std::max(FilterField::kMinWidth,
                                      content.width() - std::min(titleWidth, content.width() / 2) - kHeaderSpacing);
    const double fieldWidth = std::min(ideal.width(), fieldRoom);
    out.field = QRectF(content.right() - fieldWidth, content.top() + (headerHeight - ideal.height()) / 2, fieldWidth,
                       ideal.height());
    out.title = QRectF(content.left(), content.top(), std::max(0.0, out.field.left() - kHeaderSpacing - content.left()),
                       headerHeight);

    // Footer: the hint, and the button while previews are off.
    const QFontMetricsF caption(pickerFont(base, kCaptionSize, QFont::Normal));
    const QFontMetricsF captionMedium(pickerFont(base, kCaptionSize, QFont::Medium));
    const double footerHeight = std::ceil(caption.height()) + 4;
    const double footerTop = content.bottom() - footerHeight;
    double hintRight = content.right();
    if (!m_model->previewsEnabled) {
        const double width = kCaptionSize + 4 + captionMedium.horizontalAdvance(qs(PP::kPreviewsButton)) + 2;
        out.button = QRectF(content.right() - width, footerTop, width, footerHeight);
        hintRight = out.button.left() - 8;
    }
    out.hint = QRectF(content.left(), footerTop, std::max(0.0, hintRight - content.left()), footerHeight);

    out.body = QRectF(content.left(), content.top() + headerHeight + kRowSpacing, content.width(),
                      std::max(0.0, footerTop - kRowSpacing - (content.top() + headerHeight + kRowSpacing)));

    // The sections in the body's scrolled content.
    const double width = std::max(0.0, out.body.width() - 2 * kBodyInset);
    int columns = std::max(1, static_cast<int>(std::floor((width + kGridSpacing) / (kMinColumn + kGridSpacing))));
    double column = width < kMinColumn ? width : std::min(kMaxColumn, (width - (columns - 1) * kGridSpacing) / columns);
    if (width < kMinColumn) columns = 1;
    const double gridWidth = columns * column + (columns - 1) * kGridSpacing;
    const double gridLeft = kBodyInset + (width - gridWidth) / 2;
    const QFontMetricsF sectionMetrics(pickerFont(base, 12, QFont::DemiBold));

    double y = kBodyInset;
    bool first = true;
    for (const auto& section : PP::sections(*m_model)) {
        if (!first) y += kSectionSpacing;
        first = false;
        if (!section.title.empty()) {
            const double height = 2 + sectionMetrics.height();
            out.headers.push_back({section.title, section.symbol, QRectF(kBodyInset, y, width, height)});
            y += height + kSectionHeaderGap;
        }
        const int count = static_cast<int>(section.cards.size());
        for (int k = 0; k < count; ++k) {
            const auto& card = section.cards[static_cast<std::size_t>(k)];
            const int row = k / columns, col = k % columns;
            out.cards[card.item->id] = {card.index, card.item,
                                        QRectF(gridLeft + col * (column + kGridSpacing),
                                               y + row * (kCardHeight + kRowSpacing), column, kCardHeight)};
        }
        const int rows = (count + columns - 1) / columns;
        if (rows > 0) y += rows * kCardHeight + (rows - 1) * kRowSpacing;
    }
    out.contentHeight = y + kBodyInset;
    return out;
}

void PickerView::relayout(std::optional<Curve> curve) {
    const double now = m_queue->now();
    Layout next = computeLayout();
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
        m_cards.emplace(id, std::move(motion));
    }
    m_layout = std::move(next);
    m_scroll = std::clamp(m_scroll, 0.0, maxScrollOffset());
    if (curve) startTicking();
}

double PickerView::maxScrollOffset() const { return std::max(0.0, m_layout.contentHeight - m_layout.body.height()); }

void PickerView::scrollTo(double offset) {
    m_scroll = std::clamp(offset, 0.0, maxScrollOffset());
    update();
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
        if (queryChanged || browsingChanged || curve) {
            if (queryChanged) m_scroll = 0;
            relayout(curve);
        } else {
            // The field's width follows the query and select-all; cards stay.
            const Layout next = computeLayout();
            m_layout.field = next.field;
            m_layout.title = next.title;
        }
        m_lastQuery = keys.query;
        m_lastBrowsing = keys.browsing;
        syncSelection(now);
        break;
    }
    case Field::appeared:
        if (m_model->appeared()) {
            m_sheetScale.animate(1, now, kAppearSpring);
            for (auto& [id, motion] : m_cards)
                motion.entrance.animate(1, now, kEntranceSpring, std::min(motion.index, 12) * 0.025);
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
    case Field::thumbnails:
        for (auto& [id, motion] : m_cards)
            if (m_model->thumbnails().count(id) && motion.preview.target() < 1)
                motion.preview.animate(1, now, kPreviewFade);
        startTicking();
        break;
    case Field::lastEdit: break;
    }
    update();
}

void PickerView::syncSelection(double now) {
    const int selected = m_model->keys().selected;
    bool moved = false;
    for (auto& [id, motion] : m_cards) {
        if (motion.leaving) continue;
        const double target = motion.index == selected ? 1 : 0;
        if (motion.selection.target() != target) {
            motion.selection.animate(target, now, kSelectionSpring);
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

void PickerView::tick() {
    const double now = m_queue->now();
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it->second.leaving && !it->second.presence.isMoving(now)) it = m_cards.erase(it);
        else ++it;
    }
    update();
    if (!isAnimating()) {
        m_queue->cancel(m_frameTimer);
        m_frameTimer = 0;
    }
}

void PickerView::tickCaret() {
    m_caretTick = m_queue->wallClock();
    update(m_layout.field.adjusted(-4, -4, 4, 4).toAlignedRect());
}

// --- Painting.

void PickerView::paintEvent(QPaintEvent*) {
    if (!m_model) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double now = m_queue->now();

    // The whole sheet grows into place as the picker appears, and fades once picked.
    const double scale = m_sheetScale.value(now);
    painter.setOpacity(std::clamp(m_sheetOpacity.value(now), 0.0, 1.0));
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    paintSheet(painter);
    paintHeader(painter);
    paintBody(painter, now);
    paintFooter(painter);
}

void PickerView::paintSheet(QPainter& painter) const {
    const PickerColors colors(palette());
    const QRectF sheet = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.material());
    painter.drawRoundedRect(sheet, kSheetRadius, kSheetRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primary(0.14), 1));
    painter.drawRoundedRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5), kSheetRadius - 1, kSheetRadius - 1);
}

void PickerView::paintHeader(QPainter& painter) const {
    const PickerColors colors(palette());
    const QFont titleFont = pickerFont(font(), 15, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(colors.secondary());
    const QString title = QFontMetricsF(titleFont).elidedText(QString::fromStdString(PP::headerTitle(*m_model)),
                                                              Qt::ElideRight, m_layout.title.width());
    painter.drawText(m_layout.title, Qt::AlignLeft | Qt::AlignVCenter, title);

    const FilterField field(m_model->keys().query, m_model->lastEdit(), m_model->keys().allSelected);
    field.paint(painter, m_layout.field, palette(), font(), m_caretTick);
}

void PickerView::paintFooter(QPainter& painter) const {
    const PickerColors colors(palette());
    const QFont caption = pickerFont(font(), kCaptionSize, QFont::Normal);
    painter.setFont(caption);
    painter.setPen(colors.tertiary());
    const QString hint = QFontMetricsF(caption).elidedText(qs(PP::footerHint(m_model->keys().browsing)), Qt::ElideRight,
                                                           m_layout.hint.width());
    painter.drawText(m_layout.hint, Qt::AlignLeft | Qt::AlignVCenter, hint);

    if (!m_layout.button.isEmpty()) {
        const QRectF& b = m_layout.button;
        const QColor ink = colors.accent();
        qt::paintGlyph(painter, "eye", QRectF(b.left(), b.center().y() - kCaptionSize / 2, kCaptionSize, kCaptionSize),
                       ink);
        painter.setFont(pickerFont(font(), kCaptionSize, QFont::Medium));
        painter.setPen(ink);
        painter.drawText(b.adjusted(kCaptionSize + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         qs(PP::kPreviewsButton));
    }
}

QRectF PickerView::drawnFrame(const CardMotion& m, double now) const {
    return QRectF(m.x.value(now), m.y.value(now), m.width.value(now), m.height.value(now));
}

void PickerView::paintBody(QPainter& painter, double now) {
    const PickerColors colors(palette());
    const QRectF& body = m_layout.body;
    if (m_model->visible().empty()) {
        QFont message = pickerFont(font(), kTitle3Size, QFont::Normal);
        painter.setFont(message);
        painter.setPen(colors.secondary());
        painter.drawText(body, Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(PP::emptyMessage(m_model->keys().query)));
        return;
    }

    painter.save();
    painter.setClipRect(body);
    painter.translate(body.left(), body.top() - m_scroll);
    const QRectF shown(0, m_scroll - 24, body.width(), body.height() + 48);

    const QFont sectionFont = pickerFont(font(), 12, QFont::DemiBold);
    const QFontMetricsF sectionMetrics(sectionFont);
    for (const auto& header : m_layout.headers) {
        if (!header.frame.intersects(shown)) continue;
        const QColor ink = colors.secondary();
        const double glyph = 12;
        const double x = header.frame.left() + 2, top = header.frame.top() + 2;
        qt::paintGlyph(painter, header.symbol, QRectF(x, top + (sectionMetrics.height() - glyph) / 2, glyph, glyph),
                       ink);
        painter.setFont(sectionFont);
        painter.setPen(ink);
        painter.drawText(QRectF(x + glyph + 5, top, header.frame.width() - glyph - 7, sectionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(header.title).toUpper());
    }

    // Leaving cards first, so that the cards that stay are drawn over them.
    for (bool leaving : {true, false})
        for (auto& [id, motion] : m_cards) {
            if (motion.leaving != leaving || !motion.item) continue;
            const QRectF frame = drawnFrame(motion, now);
            if (!frame.intersects(shown)) continue; // only the rows in view cost anything
            paintCard(painter, motion, frame, now);
        }
    painter.restore();

    // The scroll indicator, while there is more than fits.
    if (maxScrollOffset() > 0) {
        const double track = body.height() - 8;
        const double length = std::max(24.0, track * body.height() / m_layout.contentHeight);
        const double top = body.top() + 4 + (track - length) * (m_scroll / maxScrollOffset());
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary(0.28));
        painter.drawRoundedRect(QRectF(body.right() - 5, top, 3, length), 1.5, 1.5);
    }
}

void PickerView::paintCard(QPainter& painter, const CardMotion& m, const QRectF& frame, double now) {
    const PickerColors colors(palette());
    const double selection = std::clamp(m.selection.value(now), 0.0, 1.5);
    const double presence = std::clamp(m.presence.value(now), 0.0, 1.0);
    const double entrance = m.entrance.value(now);
    const double opacity = presence * std::clamp(entrance, 0.0, 1.0);
    if (opacity <= 0.001) return;
    const PickerItem& item = *m.item;
    const double mixSel = std::clamp(selection, 0.0, 1.0);

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const double scale = (1 + 0.03 * selection) * (0.9 + 0.1 * presence);
    const QPointF centre = frame.center() + QPointF(0, kEntranceRise * (1 - entrance));
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-frame.center());

    if (mixSel > 0.01) {
        const QImage& shadow = cardShadow(frame.size(), colors.accent(0.35));
        const double pad = std::ceil(kCardRadius);
        painter.save();
        painter.setOpacity(painter.opacity() * mixSel);
        painter.drawImage(QPointF(frame.left() - pad, frame.top() - pad + 4), shadow);
        painter.restore();
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(PickerColors::mix(colors.primary(0.05), colors.accent(0.28), mixSel));
    painter.drawRoundedRect(frame, kCardRadius, kCardRadius);

    const QRectF preview(frame.left() + kCardInset, frame.top() + kCardInset, frame.width() - 2 * kCardInset,
                         kPreviewHeight);
    paintPreview(painter, m, preview, now);

    if (auto badge = PP::badge(m.index, m_model->keys().query)) {
        const QRectF circle(preview.left() + kBadgeInset, preview.top() + kBadgeInset, kBadgeSize, kBadgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
        painter.drawEllipse(circle);
        painter.setFont(pickerFont(font(), 11, QFont::Bold));
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
        painter.drawText(circle, Qt::AlignCenter, QString::fromStdString(*badge));
    }

    const QRectF row(preview.left(), preview.bottom() + 9, preview.width(), kLabelRowHeight);
    paintLabelRow(painter, item, row, m.index == m_model->keys().selected);

    // The border, inside the card's edge.
    const double width = 1 + mixSel;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PickerColors::mix(colors.primary(0.08), colors.accent(1), mixSel), width));
    painter.drawRoundedRect(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2), kCardRadius - width / 2,
                            kCardRadius - width / 2);
    painter.restore();
}

void PickerView::paintPreview(QPainter& painter, const CardMotion& m, const QRectF& area, double now) {
    const PickerColors colors(palette());
    const PickerItem& item = *m.item;
    // Everything below stays inside the rounded area by itself (the preview
    // image is inset further than the corners reach), so no clip path is
    // needed: one per card would cost more than the card.
    painter.save();

    if (item.isBrowseTile) {
        QPen dashed(colors.accent(0.6), 2, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({7.0 / 2, 5.0 / 2}); // in line widths
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), kPreviewRadius - 1, kPreviewRadius - 1);
        const QFont caption = pickerFont(font(), kCaptionSize, QFont::Normal);
        const double lineHeight = QFontMetricsF(caption).height();
        const double glyph = 40;
        const double top = area.center().y() - (glyph + 8 + lineHeight) / 2;
        qt::paintGlyph(painter, "plus.app", QRectF(area.center().x() - glyph / 2, top, glyph, glyph), colors.accent());
        painter.setFont(caption);
        painter.setPen(colors.secondary());
        painter.drawText(QRectF(area.left(), top + glyph + 8, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop, qs(PP::kBrowseTileCaption));
        painter.restore();
        return;
    }

    const bool application = !item.window;
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, application ? colors.accent(0.14) : colors.primary(0.08));
    gradient.setColorAt(1, application ? colors.accent(0.04) : colors.primary(0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, kPreviewRadius, kPreviewRadius);
    // The application's icon of a card without a live preview; a later part
    // takes an application item's icon from its desktop entry.
    paintIcon(painter, qtImage(item.icon), area);

    if (application) {
        const QFont label = pickerFont(font(), 11, QFont::DemiBold);
        const QFontMetricsF metrics(label);
        const double glyph = 11;
        const double width = 8 + glyph + 4 + metrics.horizontalAdvance(qs(PP::kOpenCapsule)) + 8;
        const double height = std::max(glyph, metrics.height()) + 8;
        const QRectF capsule(area.right() - 8 - width, area.bottom() - 8 - height, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent(0.85));
        painter.drawRoundedRect(capsule, height / 2, height / 2);
        qt::paintGlyph(painter, "arrow.up.forward.app",
                       QRectF(capsule.left() + 8, capsule.center().y() - glyph / 2, glyph, glyph), Qt::white);
        painter.setFont(label);
        painter.setPen(Qt::white);
        painter.drawText(capsule.adjusted(8 + glyph + 4, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         qs(PP::kOpenCapsule));
    } else {
        const auto found = m_model->thumbnails().find(item.id);
        const QImage* thumbnail = found == m_model->thumbnails().end() ? nullptr : qtImage(found->second);
        const double shown = std::clamp(m.preview.value(now), 0.0, 1.0);
        if (thumbnail && shown > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * shown);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
            painter.drawRoundedRect(area, kPreviewRadius, kPreviewRadius);
            drawFitted(painter, *thumbnail, area.adjusted(4, 4, -4, -4));
            painter.restore();
        }
    }
    painter.restore();
}

void PickerView::paintIcon(QPainter& painter, const QImage* icon, const QRectF& area) {
    if (!icon) return;
    const QRectF target(area.center().x() - kPreviewIcon / 2, area.center().y() - kPreviewIcon / 2, kPreviewIcon,
                        kPreviewIcon);
    const QImage& shadow = shadowOf(*icon);
    const double pad = (shadow.width() - kPreviewIcon) / 2;
    painter.drawImage(QRectF(target.left() - pad, target.top() - pad + 4, shadow.width(), shadow.height()), shadow);
    drawIcon(painter, *icon, target);
}

const QImage& PickerView::shadowOf(const QImage& icon) {
    const qint64 key = icon.cacheKey();
    auto found = m_shadows.find(key);
    if (found != m_shadows.end()) return *found;
    // The icon's own outline, blurred, in black at 0.3.
    constexpr int kBlur = 8;
    const int side = static_cast<int>(kPreviewIcon) + 2 * 2 * kBlur;
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawFitted(p, icon, QRectF(2 * kBlur, 2 * kBlur, kPreviewIcon, kPreviewIcon));
    }
    return *m_shadows.insert(key, tinted(blurred(mask, kBlur), QColor::fromRgbF(0, 0, 0, 0.3f)));
}

const QImage& PickerView::cardShadow(QSizeF size, const QColor& color) {
    const QString key = QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(color.rgba());
    auto found = m_cardShadows.find(key);
    if (found != m_cardShadows.end()) return *found;
    if (m_cardShadows.size() > 8) m_cardShadows.clear(); // sizes change only with the panel
    return *m_cardShadows.insert(key, roundedShadow(size, kCardRadius, kCardRadius, color));
}

void PickerView::drawIcon(QPainter& painter, const QImage& icon, const QRectF& target) {
    // Scaled once per size: smooth scaling of every icon in every frame
    // would cost more than the rest of a frame.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::lround(target.width() * ratio)),
                       static_cast<int>(std::lround(target.height() * ratio)));
    const QString key = QStringLiteral("%1/%2x%3").arg(icon.cacheKey()).arg(pixels.width()).arg(pixels.height());
    auto found = m_icons.find(key);
    if (found == m_icons.end()) {
        QImage scaled = icon.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        found = m_icons.insert(key, std::move(scaled));
    }
    const QSizeF drawn = found->deviceIndependentSize();
    painter.drawImage(QPointF(target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2),
                      *found);
}

void PickerView::paintLabelRow(QPainter& painter, const PickerItem& item, const QRectF& row, bool selected) {
    const PickerColors colors(palette());
    double x = row.left();
    const double midY = row.center().y();
    if (const QImage* icon = qtImage(item.icon)) {
        drawIcon(painter, *icon, QRectF(x, midY - kIconSize / 2, kIconSize, kIconSize));
        x += kIconSize + kLabelSpacing;
    }
    if (item.usualPartner) {
        qt::paintGlyph(painter, "star.fill", QRectF(x, midY - kStarSize / 2, kStarSize, kStarSize), kStarYellow);
        x += kStarSize + kLabelSpacing;
    }
    const QFont label = pickerFont(font(), 13, selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(label);
    painter.setPen(colors.primary());
    const QRectF text(x, row.top(), std::max(0.0, row.right() - x), row.height());
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(label).elidedText(QString::fromStdString(PP::cardText(item)), Qt::ElideMiddle, text.width()));
}

std::optional<QRectF> PickerView::partnerStarFrame(int index) const {
    auto frame = cardFrame(index);
    if (!frame) return std::nullopt;
    const auto visible = m_model->visible();
    if (index < 0 || index >= static_cast<int>(visible.size()) ||
        !visible[static_cast<std::size_t>(index)]->usualPartner)
        return std::nullopt;
    const PickerItem& item = *visible[static_cast<std::size_t>(index)];
    double x = frame->left() + kCardInset + (qtImage(item.icon) ? kIconSize + kLabelSpacing : 0);
    const double midY = frame->top() + kCardInset + kPreviewHeight + 9 + kLabelRowHeight / 2;
    return QRectF(x, midY - kStarSize / 2, kStarSize, kStarSize);
}

// --- The pointer.

void PickerView::resizeEvent(QResizeEvent*) { relayout(std::nullopt); }

void PickerView::mouseMoveEvent(QMouseEvent* event) {
    auto index = cardIndexAt(event->position());
    // Entering a card selects it; leaving one changes nothing.
    if (index && index != m_hovered) m_model->select(*index);
    m_hovered = index;
}

void PickerView::leaveEvent(QEvent*) { m_hovered.reset(); }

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
    if (pressedCard && index == pressedCard) {
        const auto visible = model->visible();
        if (*index >= 0 && *index < static_cast<int>(visible.size()))
            model->activate(*visible[static_cast<std::size_t>(*index)]);
    }
}

void PickerView::wheelEvent(QWheelEvent* event) {
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 48;
    scrollTo(m_scroll - delta);
    event->accept();
}

std::optional<std::string> PickerView::tooltipAt(QPointF point) const {
    if (m_layout.button.contains(point)) return std::string(PP::kPreviewsTip);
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

std::string PickerView::accessibleCardHint(int index) const {
    return PP::accessibilityHint(index, m_model->keys().query);
}

void PickerView::accessibleActivate(int index) {
    std::shared_ptr<PickerModel> model = m_model;
    const auto visible = model->visible();
    if (index < 0 || index >= static_cast<int>(visible.size())) return;
    model->activate(*visible[static_cast<std::size_t>(index)]);
}

} // namespace halvorin::views
