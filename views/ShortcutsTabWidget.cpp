// The Shortcuts tab's widgets.
#include "views/ShortcutsTabWidget.h"

#include "platform/qt/Glyphs.h"
#include "views/SettingsStyle.h"
#include "views/ShortcutField.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvorin::views {

// Lays out a line for each shortcut and keeps the lines in step with the store. Recording and
// resetting go to the tab model; the model's onRebuild callback and each showing of the tab lead
// to refresh(), which reads every row's state anew. The model must outlive this widget, whose
// destructor still writes to it.
ShortcutsTabWidget::ShortcutsTabWidget(ShortcutsTab& tab, QWidget* parent) : QWidget(parent), m_tab(tab) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* intro = settings::captionLabel(QString::fromStdString(ShortcutsTab::intro()));
    QFont callout = font();
    callout.setPointSizeF(callout.pointSizeF() * 12 / 13);
    // Replaces the smaller caption font but leaves the caption's secondary colour.
    intro->setFont(callout);
    layout->addWidget(intro);

    auto* scroll = m_scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setSpacing(4);
    const QColor glyphColor = palette().color(QPalette::WindowText);
    // The reset handler and m_rows keep each row's address, so rows() must refer to storage that
    // outlasts this widget.
    for (const ShortcutRow& row : ShortcutsTab::rows()) {
        auto* line = new QHBoxLayout;
        // The buddy set below makes the label read "&" as a mnemonic, so a title like "A & B" is
        // passed as "A && B".
        auto* title = new QLabel(settings::literal(QString::fromStdString(row.title)));
        auto* conflict = settings::captionLabel(QString());
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(title);
        titles->addWidget(conflict);
        auto* field = new ShortcutField(row);
        title->setBuddy(field);
        field->recorder().onRecorded = [this] { m_tab.recorded(); };
        field->installEventFilter(this);
        auto* reset = new QToolButton;
        reset->setAutoRaise(true);
        reset->setIcon(qt::glyphIcon("arrow.counterclockwise", glyphColor));
        reset->setToolTip("Reset to default");
        reset->setAccessibleName("Reset to default");
        reset->setAccessibleDescription(QString::fromStdString(row.title));
        reset->setGraphicsEffect(new QGraphicsOpacityEffect(reset));
        connect(reset, &QToolButton::clicked, this, [this, r = &row] { m_tab.reset(*r); });
        // The titles take the row's free width: a wrapping caption left at
        // its own hint would break into lines the row has no height for.
        line->addLayout(titles, 1);
        line->addWidget(field);
        line->addWidget(reset);
        rows->addLayout(line);
        m_rows.push_back({&row, field, reset, conflict});
        m_fields.push_back(field);
    }
    // Takes up the spare height, so that a short list stays at the top.
    rows->addStretch(1);
    // Comes after the list has its layout, as QScrollArea requires for the widget to show.
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* resetAll = new QPushButton("Reset All to Defaults");
    connect(resetAll, &QPushButton::clicked, this, [this] { m_tab.resetAll(); });
    bottom->addWidget(resetAll);
    layout->addLayout(bottom);

    // Installed once m_rows is filled, so a rebuild finds every line.
    m_tab.onRebuild = [this] { refresh(); };
    refresh();
}

// The model lives on, and its callback captures this widget.
ShortcutsTabWidget::~ShortcutsTabWidget() { m_tab.onRebuild = nullptr; }

void ShortcutsTabWidget::refresh() {
    for (const Row& r : m_rows) {
        r.field->refresh();
        const bool customized = ShortcutsTab::isCustomized(*r.row);
        r.reset->setEnabled(customized);
        // The cast holds because the constructor gives every reset button this effect.
        static_cast<QGraphicsOpacityEffect*>(r.reset->graphicsEffect())->setOpacity(customized ? 1.0 : 0.25);
        const QString conflict = QString::fromStdString(ShortcutsTab::conflict(*r.row));
        r.conflict->setText(conflict);
        // A hidden label takes no room in the layout, so a row without a conflict shows its title
        // alone.
        r.conflict->setVisible(!conflict.isEmpty());
        r.field->setToolTip(conflict);
    }
}

bool ShortcutsTabWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* field = qobject_cast<QWidget*>(watched)) m_scroll->ensureWidgetVisible(field);
    // The filter only watches: the event still reaches the field, which needs it to take the
    // focus.
    return QWidget::eventFilter(watched, event);
}

void ShortcutsTabWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up with changes made to the store while the tab was hidden.
    refresh();
}

} // namespace halvorin::views
