// The App Rules tab's widgets.
#include "views/RulesTabWidget.h"

#include "platform/qt/Glyphs.h"
#include "views/SettingsStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace halvorin::views {

namespace {

constexpr int kIconSize = 20;

QString text(const std::string& s) { return QString::fromStdString(s); }

// An installed application's icon: a file named by its entry, else the
// theme's icon of that name, else the theme's generic program icon.
QPixmap applicationIcon(const std::string& icon, qreal scale) {
    const QString name = text(icon);
    QIcon qicon;
    if (name.startsWith(QLatin1Char('/'))) qicon = QIcon(name);
    else if (!name.isEmpty() && QIcon::hasThemeIcon(name)) qicon = QIcon::fromTheme(name);
    if (qicon.isNull()) qicon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    // With no generic icon in the theme either, the label gets an empty pixmap.
    if (qicon.isNull()) return {};
    // Rendered in device pixels and then marked with the ratio: at a scale of 1.5 the 20 point
    // icon is drawn with 30 pixels and still takes up 20 points.
    const int pixels = static_cast<int>(std::lround(kIconSize * scale));
    QPixmap pixmap = qicon.pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

// The label has no parent yet; it gets one when the caller adds it to a row's layout.
QLabel* glyphLabel(const char* name, const QColor& color, qreal scale) {
    auto* label = new QLabel;
    const int pixels = static_cast<int>(std::lround(14 * scale));
    QImage image = qt::renderGlyph(name, pixels, color);
    image.setDevicePixelRatio(scale);
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

} // namespace

void RefreshingComboBox::showPopup() {
    // The hook runs before the base class opens the list, so the popup shows entries the hook has
    // just refilled. An unset hook is skipped.
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
}

// The tab is held by reference and must outlive the widget, whose destructor still writes to it.
RulesTabWidget::RulesTabWidget(RulesTab& tab, QWidget* parent) : QWidget(parent), m_tab(tab) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* intro = settings::captionLabel(RulesTab::kIntro);
    QFont callout = font();
    // Scales the inherited font, so 13 points become 12.
    callout.setPointSizeF(callout.pointSizeF() * 12 / 13);
    intro->setFont(callout);
    layout->addWidget(intro);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    m_rows = new QWidget;
    m_rows->setBackgroundRole(QPalette::Base);
    m_rows->setAutoFillBackground(true);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setSpacing(6);
    scroll->setWidget(m_rows);
    layout->addWidget(scroll, 1);

    auto* add = new QHBoxLayout;
    auto* appLabel = new QLabel("App");
    m_app = new RefreshingComboBox;
    m_app->setAccessibleName("App");
    m_app->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_app->setMinimumContentsLength(14);
    m_app->beforePopup = [this] { refreshApps(); };
    appLabel->setBuddy(m_app);
    auto* actionLabel = new QLabel("Put in");
    m_action = new QComboBox;
    m_action->setAccessibleName("Put in");
    // Each entry carries its action as an int, which refresh looks up again with findData. The
    // list is filled before the signals are connected: the first entry added becomes current, and
    // that would otherwise overwrite the tab's newAction.
    for (WindowAction action : RulesTab::actions())
        m_action->addItem(text(std::string(title(action))), static_cast<int>(action));
    actionLabel->setBuddy(m_action);
    m_add = new QPushButton("Add");
    add->addWidget(appLabel);
    add->addWidget(m_app, 1);
    add->addSpacing(8);
    add->addWidget(actionLabel);
    add->addWidget(m_action);
    add->addSpacing(8);
    add->addWidget(m_add);
    layout->addLayout(add);

    // Index changes, not activations: a screen reader or the keyboard picks
    // an entry without opening the list. The view's own updates come with
    // the signals blocked.
    connect(m_app, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is the prompt to choose an application and -1 means no entry; both clear the
        // choice.
        m_tab.newApp = index > 0 ? m_app->itemData(index).toString().toStdString() : std::string();
        // The label is kept so refreshApps can still name the application once it has left the
        // list.
        m_chosenLabel = index > 0 ? m_app->itemText(index) : QString();
        m_add->setEnabled(m_tab.canAdd());
    });
    connect(m_action, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) m_tab.newAction = static_cast<WindowAction>(m_action->itemData(index).toInt());
    });
    connect(m_add, &QPushButton::clicked, this, [this] { m_tab.add(); });

    // Set only after the widgets exist, since refresh uses them; the direct call then fills them
    // for the first time.
    m_tab.onStateChanged = [this] { refresh(); };
    refresh();
}

// The callback holds `this`, so it must be cleared before a later state change could call into a
// destroyed widget.
RulesTabWidget::~RulesTabWidget() { m_tab.onStateChanged = nullptr; }

void RulesTabWidget::refresh() {
    rebuildRows();
    refreshApps();
    // Setting the index would otherwise write back to the tab the value just read from it. An
    // action missing from the list gives -1, which leaves the box without a selection.
    const QSignalBlocker quiet(m_action);
    m_action->setCurrentIndex(m_action->findData(static_cast<int>(m_tab.newAction)));
}

void RulesTabWidget::rebuildRows() {
    // Empties the layout completely, including the stretch at its end, which has no widget.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // Deletion waits for the event loop, because this may run inside the click of a remove
        // button that sits in one of these rows.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        // takeAt passes the item to the caller, and deleting it does not delete its widget.
        delete item;
    }
    const qreal scale = devicePixelRatioF();
    const QColor secondary = settings::secondaryColor(palette());
    const auto rows = m_tab.rows();
    if (rows.empty()) {
        auto* empty = new QLabel(RulesTab::kEmpty);
        QPalette quiet = empty->palette();
        quiet.setColor(QPalette::WindowText, secondary);
        empty->setPalette(quiet);
        m_rowsLayout->addWidget(empty);
    }
    for (const RuleRow& rule : rows) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // A rule whose application was not located gets no icon and no gap for one.
        if (rule.located) {
            auto* icon = new QLabel;
            icon->setFixedSize(kIconSize, kIconSize);
            icon->setPixmap(applicationIcon(rule.icon, scale));
            line->addWidget(icon);
        }
        const QString name = text(rule.displayName);
        auto* nameLabel = new QLabel(name);
        // A label would otherwise guess the format, and a name containing tags could be shown as
        // rich text.
        nameLabel->setTextFormat(Qt::PlainText);
        line->addWidget(nameLabel);
        line->addWidget(glyphLabel("arrow.right", secondary, scale));
        line->addWidget(new QLabel(text(std::string(title(rule.action)))));
        line->addStretch(1);
        auto* remove = new QToolButton;
        remove->setAutoRaise(true);
        remove->setIcon(qt::glyphIcon("trash", settings::red()));
        remove->setToolTip("Delete");
        remove->setAccessibleName("Delete");
        remove->setAccessibleDescription(name);
        // The identifier is captured by copy, since `rows` is gone by the time the button is
        // clicked.
        connect(remove, &QToolButton::clicked, this, [this, id = rule.bundleID] { m_tab.remove(id); });
        line->addWidget(remove);
        row->setAccessibleName(name + " → " + text(std::string(title(rule.action))));
        m_rowsLayout->addWidget(row);
    }
    // Takes up the spare height so that the rows stay together at the top.
    m_rowsLayout->addStretch(1);
}

void RulesTabWidget::refreshApps() {
    // Clearing and refilling changes the current index several times; unblocked, those changes
    // would reset the tab's newApp before it is looked up below.
    const QSignalBlocker quiet(m_app);
    m_app->clear();
    m_app->addItem(RulesTab::kChooseApp, QString());
    int chosen = 0;
    for (const AppChoice& app : RulesTab::apps()) {
        m_app->addItem(text(app.label), text(app.bundleID));
        // The entry just added is the last one: if the third application matches, the box holds
        // four entries with the prompt, and `chosen` is 3.
        if (app.bundleID == m_tab.newApp) chosen = m_app->count() - 1;
    }
    // An index still at 0 means the chosen application was not in the fresh list. Its remembered
    // label is shown, or its identifier when there is none.
    if (!m_tab.newApp.empty() && chosen == 0) {
        // Quit since it was chosen: it can still be added.
        m_app->addItem(m_chosenLabel.isEmpty() ? text(m_tab.newApp) : m_chosenLabel, text(m_tab.newApp));
        chosen = m_app->count() - 1;
    }
    m_app->setCurrentIndex(chosen);
    // The index handler is blocked here, so the label and the button's state are brought up to
    // date by hand.
    if (chosen == 0) m_chosenLabel.clear();
    m_add->setEnabled(m_tab.canAdd());
}

void RulesTabWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list of applications may have changed while the tab was hidden.
    refreshApps();
}

} // namespace halvorin::views
