// The welcome window's steps, cards, bar and slide.
#include "views/WelcomeWindowWidget.h"

#include "platform/qt/Glyphs.h"
#include "views/AppIcon.h"
#include "views/Motion.h"
#include "views/SettingsStyle.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace halvorin::views {

namespace {

// One spring drives both how long a step's slide lasts and where the pages stand in it: its
// settling time becomes the animation's duration and its progress the pages' offset. Changing it
// here keeps the two in step.
constexpr Spring kStepSpring{0.35, 1.0};

QString text(const std::string& s) { return QString::fromStdString(s); }

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

// Plain text is set outright because a QLabel otherwise guesses, and would render a string that
// looks like markup as rich text. The label has no parent yet; the layout it is added to hands it
// to the page.
QLabel* plainLabel(const QString& content, const QFont& font) {
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Only the text role is replaced, in a copy of the label's own palette, so the other roles stay as
// they were.
QLabel* secondaryLabel(const QString& content, const QFont& font) {
    auto* label = plainLabel(content, font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, settings::secondaryColor(palette));
    label->setPalette(palette);
    return label;
}

// A symbol `size` points high in a column `width` points wide.
QLabel* symbolLabel(const std::string& name, int size, int width, const QColor& color, qreal scale) {
    auto* label = new QLabel;
    // Drawn in device pixels, then marked with the ratio so that the layout counts points: size 19
    // at scale 2 gives 38 pixels, shown as 19 points. At 1.5 the 28.5 pixels round up to 29.
    // Without the ratio the symbol would appear enlarged by the scale.
    QImage image = qt::renderGlyph(name, static_cast<int>(std::lround(size * scale)), color);
    image.setDevicePixelRatio(scale);
    label->setPixmap(QPixmap::fromImage(image));
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// Three dots, the current step's in the accent colour.
class PageDots final : public QWidget {
public:
    static constexpr int kDot = 7;
    static constexpr int kSpacing = 6;
    // One gap fewer than dots: three steps take 7 * 3 + 6 * 2 = 33 points, and the last dot,
    // starting at 26, ends exactly at the edge.
    PageDots() { setFixedSize(kDot * WelcomeTour::kSteps + kSpacing * (WelcomeTour::kSteps - 1), kDot); }
    void setCurrent(int step) {
        m_current = step;
        // Steps count from zero in the model and from one for the listener: step 0 of three is
        // read as "Step 1 of 3".
        setAccessibleName(QString("Step %1 of %2").arg(step + 1).arg(WelcomeTour::kSteps));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        QColor other = palette().color(QPalette::WindowText);
        other.setAlphaF(0.3f);
        for (int i = 0; i < WelcomeTour::kSteps; ++i) {
            p.setBrush(i == m_current ? accent(palette()) : other);
            p.drawEllipse(QRectF(i * (kDot + kSpacing), 0, kDot, kDot));
        }
    }

private:
    int m_current = 0;
};

// One permission: its symbol, title and detail, and either what it is (a
// green check) or the button that fixes it, on a faint rounded card.
class PermissionCardWidget final : public QWidget {
public:
    // The card is built empty and gets its content from show(). It keeps a reference to the tour
    // for its button and its explanation, so the tour must outlive it, and its kind is fixed for
    // good.
    PermissionCardWidget(WelcomeTour& tour, PermissionCard::Kind kind) : m_tour(tour), m_kind(kind) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(14, 14, 14, 14);
        line->setSpacing(14);
        m_symbol = new QLabel;
        m_symbol->setFixedWidth(36);
        m_symbol->setAlignment(Qt::AlignCenter);
        line->addWidget(m_symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        m_title = plainLabel({}, settings::scaledFont(font(), settings::kHeadline, QFont::DemiBold));
        m_detail = secondaryLabel({}, settings::scaledFont(font(), settings::kCallout));
        m_explanation = plainLabel({}, settings::captionFont(font()));
        m_explanation->setWordWrap(true);
        texts->addWidget(m_title);
        texts->addWidget(m_detail);
        texts->addWidget(m_explanation);
        // The texts take all the spare width, which keeps the check or the button at the card's
        // right edge.
        line->addLayout(texts, 1);
        m_okMark = new QLabel;
        m_okText = new QLabel;
        QPalette green = m_okText->palette();
        green.setColor(QPalette::WindowText, settings::green());
        m_okText->setPalette(green);
        line->addWidget(m_okMark);
        line->addWidget(m_okText);
        m_button = new QPushButton;
        connect(m_button, &QPushButton::clicked, this, [this] { m_tour.grant(m_kind); });
        line->addWidget(m_button);
    }

    // This name hides QWidget::show() for the class, so a card's visibility is set through
    // setVisible(). The glyphs are drawn anew on each call and so take the accent colour and pixel
    // ratio of that moment.
    void show(const PermissionCard& card) {
        const qreal scale = devicePixelRatioF();
        QImage symbol = qt::renderGlyph(card.symbol, static_cast<int>(std::lround(22 * scale)), accent(palette()));
        symbol.setDevicePixelRatio(scale);
        m_symbol->setPixmap(QPixmap::fromImage(symbol));
        m_title->setText(text(card.title));
        m_detail->setText(text(card.detail));
        // The explanation comes from the tour by kind, not from the card passed in. An empty one
        // hides its label, since a visible empty label would still take up a line and its spacing.
        const std::string explanation = m_tour.explanation(m_kind);
        m_explanation->setText(text(explanation));
        m_explanation->setVisible(!explanation.empty());
        QImage check = qt::renderGlyph("checkmark.circle.fill", static_cast<int>(std::lround(16 * scale)),
                                       settings::green());
        check.setDevicePixelRatio(scale);
        m_okMark->setPixmap(QPixmap::fromImage(check));
        m_okText->setText(text(card.okLabel));
        // The status or button text alone need not tell which permission it belongs to, so the
        // card's title goes along as the description.
        m_okText->setAccessibleDescription(text(card.title));
        // The check with its label and the button exclude each other: all three follow card.ok,
        // the button inverted.
        m_okMark->setVisible(card.ok);
        m_okText->setVisible(card.ok);
        m_button->setText(text(card.button));
        m_button->setAccessibleDescription(text(card.title));
        m_button->setVisible(!card.ok);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.08f);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(card, fill);
    }

private:
    WelcomeTour& m_tour;
    PermissionCard::Kind m_kind;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_okMark = nullptr;
    QLabel* m_okText = nullptr;
    QPushButton* m_button = nullptr;
};

// Paints the step going and the step coming over the steps while they slide.
class StepTransition final : public QWidget {
public:
    using QWidget::QWidget;
    // The caller places the overlay over the steps first. Progress starts at 0, so the first
    // painting shows the old step in place and nothing of the new one. While shown, the overlay
    // takes the mouse, keeping clicks from the steps beneath.
    void start(QPixmap from, QPixmap to, bool forward) {
        m_from = std::move(from);
        m_to = std::move(to);
        m_forward = forward;
        m_progress = 0;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        show();
        raise();
        update();
    }
    void setProgress(double progress) {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Both pictures are translucent during the fade. Without this ground the real page
        // underneath, already the new step, would show through them.
        p.fillRect(rect(), palette().color(QPalette::Window));
        const double w = width();
        // Forward, the old step leaves to the leading edge and the new one
        // comes from the trailing edge; back, the other way round.
        const double direction = m_forward ? 1 : -1;
        // Only the opacities are held to 0..1; the offsets follow the progress as it is. At
        // progress 0.25 in a width of 600, going forward, the old step is at -150 with opacity
        // 0.75 and the new one at 450 with 0.25; going back, the offsets are 150 and -450.
        p.setOpacity(std::clamp(1 - m_progress, 0.0, 1.0));
        p.drawPixmap(QPointF(-direction * m_progress * w, 0), m_from);
        p.setOpacity(std::clamp(m_progress, 0.0, 1.0));
        p.drawPixmap(QPointF(direction * (1 - m_progress) * w, 0), m_to);
    }

private:
    QPixmap m_from;
    QPixmap m_to;
    bool m_forward = true;
    double m_progress = 0;
};

// The tour is held by reference and must outlive the window, whose destructor still writes to it.
// Pages and bar are built before the first refresh(), which reaches into the widgets they create.
WelcomeWindowWidget::WelcomeWindowWidget(WelcomeTour& tour)
    : OrdinaryWindow(WelcomeTour::kTitle,
                     QSize(static_cast<int>(WelcomeTour::kWidth), static_cast<int>(WelcomeTour::kHeight)),
                     Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tour(tour) {
    setObjectName("welcome");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_steps = new QStackedWidget;
    // A page's index is its step number, so the order of these three calls must match the tour's
    // steps.
    m_steps->addWidget(makeIntro());
    m_steps->addWidget(makePermissions());
    m_steps->addWidget(makeTips());
    m_steps->setCurrentIndex(m_tour.step());
    layout->addWidget(m_steps, 1);
    layout->addWidget(makeBar());

    // A child of the window outside its layout, so it can lie over the steps; slide() therefore
    // has to place it by hand.
    m_transition = new StepTransition(this);
    m_transition->hide();
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(static_cast<int>(std::lround(kStepSpring.settlingTime() * 1000)));
    // The animation serves only as a clock: its own value is ignored, and the elapsed milliseconds
    // go to the spring as seconds, 200 ms as 0.2.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant&) {
        m_transition->setProgress(kStepSpring.progress(m_animation->currentTime() / 1000.0));
    });
    // Sent when the run reaches its end, not when slide() stops it midway, so a slide that
    // replaces another keeps the overlay up.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { m_transition->hide(); });

    // Return is the primary button's, wherever the focus is.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] { m_tour.pressPrimary(); });
    }

    // slide() comes first because it must picture the old step before a refresh changes what that
    // step shows.
    m_tour.onStepChanged = [this](int from, int to) {
        slide(from, to);
        refresh();
    };
    m_tour.onStateChanged = [this] { refresh(); };
    refresh();
}

// Both callbacks capture this window. The tour lives on, and its next change would otherwise call
// into a destroyed widget.
WelcomeWindowWidget::~WelcomeWindowWidget() {
    m_tour.onStepChanged = nullptr;
    m_tour.onStateChanged = nullptr;
}

QWidget* WelcomeWindowWidget::makeIntro() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 30, 0, 0);
    column->setSpacing(16);
    // Equal stretches here and at the end centre the content; the top margin of 30 with none below
    // sets it 15 points lower.
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(appIconPixmap(128, devicePixelRatioF()));
    icon->setFixedSize(128, 128);
    icon->setAccessibleName("Halvorin icon");
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(plainLabel(WelcomeTour::kTitle, settings::scaledFont(font(), 28, QFont::Bold)), 0,
                      Qt::AlignHCenter);
    auto* intro = secondaryLabel(WelcomeTour::kIntro, font());
    intro->setAlignment(Qt::AlignHCenter);
    intro->setContentsMargins(40, 0, 40, 0);
    column->addWidget(intro);
    column->addStretch(1);
    return page;
}

QWidget* WelcomeWindowWidget::makePermissions() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(18);
    column->addStretch(1);
    m_permissionsTitle = plainLabel({}, settings::scaledFont(font(), settings::kTitle, QFont::Bold));
    column->addWidget(m_permissionsTitle);
    // Must follow the order of the tour's cards(): refresh() fills by index, while each button
    // grants the kind given here. It also needs an entry for each slot of m_cards.
    const PermissionCard::Kind kinds[] = {PermissionCard::Kind::accessibility, PermissionCard::Kind::screenRecording,
                                          PermissionCard::Kind::systemTiling};
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        m_cards[i] = new PermissionCardWidget(m_tour, kinds[i]);
        column->addWidget(m_cards[i]);
    }
    column->addWidget(secondaryLabel(WelcomeTour::kFootnote, settings::captionFont(font())));
    column->addStretch(1);
    return page;
}

QWidget* WelcomeWindowWidget::makeTips() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(plainLabel(WelcomeTour::kTipsTitle, settings::scaledFont(font(), settings::kTitle, QFont::Bold)));
    const qreal scale = devicePixelRatioF();
    for (const Tip& tip : WelcomeTour::tips()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(14);
        line->addWidget(symbolLabel(tip.symbol, 19, 30, accent(palette()), scale), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            plainLabel(text(tip.title), settings::scaledFont(font(), settings::kHeadline, QFont::DemiBold)));
        texts->addWidget(secondaryLabel(text(tip.detail), settings::scaledFont(font(), settings::kCallout)));
        line->addLayout(texts, 1);
        column->addLayout(line);
    }
    column->addStretch(1);
    return page;
}

QWidget* WelcomeWindowWidget::makeBar() {
    auto* bar = new QWidget;
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(20, 20, 20, 20);
    m_dots = new PageDots;
    line->addWidget(m_dots, 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_back = new QPushButton(WelcomeTour::kBack);
    connect(m_back, &QPushButton::clicked, this, [this] { m_tour.pressBack(); });
    line->addWidget(m_back);
    m_primary = new QPushButton;
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] { m_tour.pressPrimary(); });
    line->addWidget(m_primary);
    return bar;
}

// Takes everything from the tour anew and keeps no state of its own, so it can be called at any
// time once the widgets exist.
void WelcomeWindowWidget::refresh() {
    m_dots->setCurrent(m_tour.step());
    m_back->setVisible(m_tour.backShown());
    m_primary->setText(text(m_tour.primaryTitle()));
    m_primary->setEnabled(m_tour.primaryEnabled());
    m_permissionsTitle->setText(text(m_tour.permissionsTitle()));
    const auto cards = m_tour.cards();
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        // Slots beyond the tour's list are hidden: with two cards, the third slot disappears and
        // keeps its old content unseen.
        m_cards[i]->setVisible(i < cards.size());
        if (i < cards.size()) m_cards[i]->show(cards[i]);
    }
}

// The old picture is taken from the page now showing; `from` only decides the direction, so 0 to 1
// runs forward and 2 to 1 back.
void WelcomeWindowWidget::slide(int from, int to) {
    QWidget* leaving = m_steps->currentWidget();
    QPixmap before = leaving ? leaving->grab() : QPixmap();
    m_steps->setCurrentIndex(to);
    // The new step is brought up to date before its picture is taken; otherwise outdated content
    // would slide in and jump at the end.
    refresh();
    // In a hidden window the step simply changes, without a slide.
    if (!isVisible()) return;
    QPixmap after = m_steps->currentWidget()->grab();
    m_transition->setGeometry(m_steps->geometry());
    // Starting a running animation does nothing, so a slide still under way is stopped first and
    // the new one begins at zero.
    m_animation->stop();
    m_transition->start(std::move(before), std::move(after), to > from);
    m_animation->start();
}

bool WelcomeWindowWidget::transitioning() const { return m_animation->state() == QAbstractAnimation::Running; }

// Qt can also send show and hide events when the window is restored or minimised, so the tour may
// hear of several appearances in one window's life.
void WelcomeWindowWidget::showEvent(QShowEvent* event) {
    OrdinaryWindow::showEvent(event);
    m_tour.appeared();
}

void WelcomeWindowWidget::hideEvent(QHideEvent* event) {
    m_tour.disappeared();
    OrdinaryWindow::hideEvent(event);
}

} // namespace halvorin::views
