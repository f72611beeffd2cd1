// The settings window: its frame and its tabs.
#include "views/SettingsWindowWidget.h"

#include "platform/qt/Glyphs.h"
#include "settings/SettingsView.h"
#include "views/AboutTabWidget.h"
#include "views/GeneralTabWidget.h"
#include "views/RulesTabWidget.h"
#include "views/ShortcutsTabWidget.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace halvorin::views {

// Builds the settings window's pages from the view's table of tabs, each page bound to its model
// inside the view, and then selects the requested tab. Later requests to switch come through a
// callback left in the view. The pages work on the view's own members, so the view must outlive
// the window.
SettingsWindowWidget::SettingsWindowWidget(SettingsView& view)
    : OrdinaryWindow(
          "Halvorin Settings", QSize(static_cast<int>(SettingsView::kWidth), static_cast<int>(SettingsView::kHeight)),
          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("settings");

    auto* layout = new QVBoxLayout(this);
    const int padding = static_cast<int>(SettingsView::kPadding);
    layout->setContentsMargins(padding, padding, padding, padding);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(false);
    const QColor glyphColor = palette().color(QPalette::WindowText);
    for (const SettingsTab& tab : SettingsView::kTabs) {
        QWidget* page = nullptr;
        // Pages are matched by the label's text. A label that matches none of the three names gets
        // the About page, so renaming a tab in the table means renaming it here too.
        if (tab.label == "General") page = new GeneralTabWidget(view.general);
        else if (tab.label == "Shortcuts") page = new ShortcutsTabWidget(view.shortcuts);
        else if (tab.label == "App Rules") page = new RulesTabWidget(view.rules);
        else page = new AboutTabWidget;
        const QString label = QString::fromUtf8(tab.label.data(), static_cast<int>(tab.label.size()));
        page->setAccessibleName(label);
        m_tabs->addTab(page, qt::glyphIcon(std::string(tab.symbol), glyphColor), label);
    }
    layout->addWidget(m_tabs);
    // Set only once the pages exist, since QTabWidget ignores an index it has no page for. Here
    // and in the callback the index counts in the order of kTabs.
    m_tabs->setCurrentIndex(static_cast<int>(view.requestedTab));
    view.onShowTab = [tabs = m_tabs](std::size_t index) { tabs->setCurrentIndex(static_cast<int>(index)); };
}

} // namespace halvorin::views
