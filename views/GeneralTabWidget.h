// The General tab painted with Qt widgets: the status rows, the switches in
// their titled groups with a caption under each, the gap picker and the
// login switch. It reads and acts through the tab's model only.
#pragma once

#include "settings/GeneralTab.h"

#include <QScrollArea>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace halvorin::views {

class GeneralTabWidget final : public QScrollArea {
public:
    explicit GeneralTabWidget(GeneralTab& tab, QWidget* parent = nullptr);
    ~GeneralTabWidget() override;

    // Shows the model's state: the rows, every switch from its setting (a
    // hand edit of the settings file shows too), the gap and the login item.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct StatusWidgets {
        QWidget* row = nullptr;
        QLabel* mark = nullptr;
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
        QPushButton* button = nullptr;
        QLabel* explanation = nullptr;
    };
    struct SwitchWidgets {
        const PrefToggle* toggle = nullptr;
        QCheckBox* box = nullptr;
    };

    QWidget* makePermissions();
    QWidget* makeSection(const SwitchSection& section, bool withGap);
    QWidget* makeSystem();
    // Wrapped lines need the height they take at the viewport's width; the
    // scroll area would otherwise squeeze the rows to their shortest.
    void fitContent();

    GeneralTab& m_tab;
    std::array<StatusWidgets, 3> m_status;
    std::vector<SwitchWidgets> m_switches;
    QComboBox* m_gap = nullptr;
    QCheckBox* m_login = nullptr;
};

} // namespace halvorin::views
