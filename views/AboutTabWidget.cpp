// The About tab's widgets.
#include "views/AboutTabWidget.h"

#include "settings/AboutTab.h"
#include "views/AppIcon.h"
#include "views/SettingsStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvorin::views {

namespace {

// The label comes back without a parent; the caller's layout adopts it. Plain text shows a
// character such as < as written. Its palette is a changed copy, so the dimmer colour stays on
// this label alone.
QLabel* secondaryLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, settings::secondaryColor(palette));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

AboutTabWidget::AboutTabWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    // This stretch and its equal at the end share the spare height, which keeps the column centred
    // vertically.
    layout->addStretch(1);

    auto* icon = new QLabel;
    // The picture is drawn at 112 times the pixel ratio, 224 pixels at a ratio of 2, and still
    // fills 112 points.
    icon->setPixmap(appIconPixmap(112, devicePixelRatioF()));
    icon->setFixedSize(112, 112);
    icon->setAccessibleName("Halvorin icon");
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new QLabel(AboutTab::kName);
    name->setFont(settings::scaledFont(font(), settings::kLargeTitle, QFont::DemiBold));
    layout->addWidget(name, 0, Qt::AlignHCenter);

    layout->addWidget(secondaryLabel(QString::fromStdString(AboutTab::versionLine())), 0, Qt::AlignHCenter);

    // Added without an alignment, unlike its neighbours, so that it gets the full column width to
    // wrap in; the label centres its own text.
    auto* tagline = secondaryLabel(AboutTab::kTagline);
    tagline->setWordWrap(true);
    layout->addWidget(tagline);

    // Only with an update controller; distributions update the program
    // themselves, so this build has none.
    if (AboutTab::offersUpdateCheck()) {
        auto* check = new QPushButton(AboutTab::kCheckForUpdates);
        connect(check, &QPushButton::clicked, this, [] { AboutTab::checkForUpdates(); });
        layout->addWidget(check, 0, Qt::AlignHCenter);
    }

    m_tour = new QPushButton(AboutTab::kShowWelcomeTour);
    m_tour->setFlat(true);
    m_tour->setCursor(Qt::PointingHandCursor);
    // A flat button that reads as a link: its text takes the palette's own link colour, so it
    // follows the theme.
    QPalette link = m_tour->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    m_tour->setPalette(link);
    connect(m_tour, &QPushButton::clicked, this, [] { AboutTab::showWelcomeTour(); });
    layout->addWidget(m_tour, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace halvorin::views
