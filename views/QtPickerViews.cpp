// The picker's Qt views and the icons of running applications.
#include "views/QtPickerViews.h"

#include "platform/qt/Glyphs.h"
#include "views/PickerView.h"
#include "views/PlaceholderView.h"
#include "views/QtPickerImage.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

namespace halvorin::views {

namespace {
// Icons are drawn at most 76 points wide, twice that on dense screens.
constexpr int kIconPixels = 152;
} // namespace

QtPickerView::QtPickerView(std::shared_ptr<PickerModel> model) : QtView(new PickerView(std::move(model))) {}

void QtPickerView::setNeedsDisplay() {
    if (widget()) widget()->update();
}

PickerView* QtPickerView::pickerView() const { return static_cast<PickerView*>(widget()); }

std::shared_ptr<platform::View> QtPickerViews::makePickerView(std::shared_ptr<PickerModel> model) {
    return std::make_shared<QtPickerView>(std::move(model));
}

// Tries the whole identifier, then its part after the last dot, then the lower-case name, and
// takes the first that yields a picture. For "org.example.Editor" named "Text Editor" that means
// "org.example.Editor", "Editor" and "text editor".
PickerImageRef QtPickerViews::appIcon(const platform::RunningApplication& app) {
    const QString id = QString::fromStdString(app.bundleIdentifier);
    const QString name = QString::fromStdString(app.name);
    // The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // share one key.
    const QString key = id + QLatin1Char('\n') + name;
    if (auto found = m_icons.find(key); found != m_icons.end()) return *found;

    PickerImageRef icon;
    // Desktop-file identifiers name their icon more often than not; a few
    // applications only go by their name in lower case.
    for (const QString& candidate : {id, id.section(QLatin1Char('.'), -1), name.toLower()}) {
        if (candidate.isEmpty() || !QIcon::hasThemeIcon(candidate)) continue;
        QImage image = QIcon::fromTheme(candidate).pixmap(kIconPixels, kIconPixels).toImage();
        if (!image.isNull()) {
            // At two pixels per point, a picture of 152 pixels counts as 76 points wide.
            icon = std::make_shared<QtPickerImage>(std::move(image), 2.0);
            break;
        }
    }
    if (!icon) icon = placeholderIcon();
    // The placeholder is remembered too, so a failed search is not repeated for the life of this
    // object.
    m_icons.insert(key, icon);
    return icon;
}

PickerImageRef QtPickerViews::windowPreview(const platform::CapturedImageRef& picture, double pixelsPerPoint) {
    // A missing picture or one without area gives null here, not the placeholder.
    if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
    // The image keeps the picture alive for as long as it shares its pixels.
    auto* keep = new platform::CapturedImageRef(picture);
    // Rows are read without padding at four bytes a pixel, so a width of 1920 means 7680 bytes a
    // row. The width is widened before the multiplication so the product is not computed as an
    // int.
    QImage image(
        reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
        static_cast<qsizetype>(picture->width) * 4, QImage::Format_ARGB32_Premultiplied,
        [](void* held) { delete static_cast<platform::CapturedImageRef*>(held); }, keep);
    return std::make_shared<QtPickerImage>(std::move(image), pixelsPerPoint);
}

PickerImageRef QtPickerViews::installedAppIcon(const std::string& icon) {
    const QString name = QString::fromStdString(icon);
    // Both icon methods share m_icons; the fixed word stands where appIcon puts the identifier.
    const QString key = QStringLiteral("entry\n") + name;
    if (auto found = m_icons.find(key); found != m_icons.end()) return *found;
    QIcon qicon;
    if (name.startsWith(QLatin1Char('/'))) qicon = QIcon(name);
    else if (!name.isEmpty() && QIcon::hasThemeIcon(name)) qicon = QIcon::fromTheme(name);
    PickerImageRef out;
    if (!qicon.isNull()) {
        QImage image = qicon.pixmap(kIconPixels, kIconPixels).toImage();
        // A QIcon made from a file name can be non-null although the file gives no picture, so the
        // image itself is checked too.
        if (!image.isNull()) out = std::make_shared<QtPickerImage>(std::move(image), 2.0);
    }
    if (!out) out = placeholderIcon();
    m_icons.insert(key, out);
    return out;
}

std::shared_ptr<platform::View> QtPickerViews::makePlaceholderView(std::shared_ptr<const LaunchPlaceholderLook> look) {
    return std::make_shared<QtPlaceholderView>(std::move(look));
}

PickerImageRef QtPickerViews::placeholderIcon() {
    // Drawn on the first call and then shared by later callers.
    static const PickerImageRef placeholder = [] {
        QImage image(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, so the margin around the tile has to be
        // cleared.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF tile(kIconPixels * 0.06, kIconPixels * 0.06, kIconPixels * 0.88, kIconPixels * 0.88);
        QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
        fill.setColorAt(0, QColor(176, 182, 192));
        fill.setColorAt(1, QColor(128, 134, 146));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const qreal radius = tile.width() * 0.22;
        p.drawRoundedRect(tile, radius, radius);
        // A fifth is taken off each side, leaving the glyph 60 percent of the tile.
        qt::paintGlyph(
            p, "macwindow",
            tile.adjusted(tile.width() * 0.2, tile.height() * 0.2, -tile.width() * 0.2, -tile.height() * 0.2),
            QColor(255, 255, 255, 235));
        // The painter must let go of the image before it is moved away.
        p.end();
        return std::make_shared<QtPickerImage>(std::move(image), 2.0);
    }();
    return placeholder;
}

} // namespace halvorin::views
