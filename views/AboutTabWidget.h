// The About tab painted with Qt widgets: a centred column with the icon, the
// name, the version, the tagline and the way back into the welcome tour.
#pragma once

#include <QWidget>

class QPushButton;

namespace halvorin::views {

class AboutTabWidget final : public QWidget {
public:
    explicit AboutTabWidget(QWidget* parent = nullptr);
    QPushButton* welcomeTourButton() const { return m_tour; }

private:
    QPushButton* m_tour = nullptr;
};

} // namespace halvorin::views
