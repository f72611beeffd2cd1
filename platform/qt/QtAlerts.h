// Alerts as Qt dialogs: shown without a nested event loop, one at a time.
#pragma once

#include "core/WeakSelf.h"
#include "platform/Alerts.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace halvorin::qt {

class QtAlerts final : public platform::Alerts {
public:
    QtAlerts() = default;
    ~QtAlerts() override;
    QtAlerts(const QtAlerts&) = delete;
    QtAlerts& operator=(const QtAlerts&) = delete;

    // The dialog on screen, for tests that drive it; null when none is up.
    QDialog* dialog() const { return m_dialog.data(); }

protected:
    void present(const platform::Alert& alert) override;

private:
    QPointer<QDialog> m_dialog;
    WeakSelf<QtAlerts> m_self{this};
};

std::unique_ptr<platform::Alerts> makeAlerts();

} // namespace halvorin::qt
